// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RigProblems.h"

#include "platform/FileIO.h"
#include "settings/InputSettings.h"
#include "settings/MotorSettings.h"
#include "settings/OutputSettings.h"
#include "settings/ProfileDocument.h"
#include "settings/RigKeys.h"

#include <string>

namespace settings {

// Feeds small settings texts, built in memory, through all three section parsers and gathers the
// reports that are not empty. The fixed samples cover missing, unknown and repeated keys and a
// broken header; the others are built from RigKeys(), so a key added to the table gets its sample
// here by itself. Texts come back in sample order, repeats included.
std::vector<platform::Text> EveryRigProblemText()
{
    std::vector<std::string> files = {
        "[Uscita]\r\nmodo=step/dir\r\n",
        "[Motore]\r\narresto=rampa\r\n",
        "[Uscita]\r\nmodoo=fasi\r\n[Motore]\r\nacelerazione=1\r\n",
        "[Uscita]\r\nunit\xE0=250\r\nunita=250\r\n",
        "[Uscita\r\n",
    };
    for (const RigKey &key : RigKeys()) {
        std::string file = std::string("[") + key.section + "]\r\n";
        // The other keys of the ramp count only with accelerazione, so it is given first. Its own
        // sample goes without, since the section reader keeps the first line of a key and would
        // set =x aside as a duplicate.
        if (std::string(key.section) == MotorSection && std::string(key.key) != "accelerazione")
            file += "accelerazione=1\r\n";
        files.push_back(file + platform::Utf8ToWindows1252(key.key) + "=x\r\n");
    }
    std::vector<platform::Text> texts;
    for (const std::string &file : files) {
        const ProfileDocument document(file);
        const OutputSettings output = ParseOutputSettings(document);
        const MotorSettings motor = ParseMotorSettings(document);
        const InputSettings inputs = ParseInputSettings(document);
        for (const platform::Text &report :
             {output.report(true), output.report(false), motor.report(true), motor.report(false),
              inputs.report()}) {
            if (!report.empty())
                texts.push_back(report);
        }
    }
    return texts;
}

} // namespace settings
