// SPDX-License-Identifier: GPL-3.0-or-later
// Code of a user's own that the program may be made to load: a GTK module (by GTK_MODULES) and a
// Qt style plugin ("-style recorder", from a folder that a qt.conf names). Loaded, it appends the
// capability sets that the process holds (the CapEff, CapPrm, CapInh and CapAmb lines of
// /proc/self/status) to the file that MORADEL_TEST_RECORD names.
#include <QStyleFactory>
#include <QStylePlugin>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool record()
{
    const char *file = std::getenv("MORADEL_TEST_RECORD");
    if (!file)
        return false;
    std::ifstream status("/proc/self/status");
    std::ofstream out(file, std::ios::app);
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Cap") && !line.starts_with("CapBnd"))
            out << line << '\n';
    return true;
}

// At load, before anything else of the library runs.
const bool recorded = record();

} // namespace

class CapabilityRecorderPlugin : public QStylePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "CapabilityRecorder.json")

public:
    QStyle *create(const QString &) override
    {
        static_cast<void>(recorded);
        return QStyleFactory::create(QStringLiteral("Fusion"));
    }
};

#include "CapabilityRecorder.moc"
