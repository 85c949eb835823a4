// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/SequenceFile.h"

#include <stdexcept>
#include <string>

namespace motion {

class Memo;

// "Text exceeds memo capacity"
class EMemoCapacity : public std::runtime_error
{
public:
    EMemoCapacity()
        : std::runtime_error("Text exceeds memo capacity")
    {}
};

// Replaces the memo's whole text with the file's, in the sequence file format. Throws EFOpenError
// when the file cannot be read, EMemoCapacity when its text is more than the memo holds; the memo
// is then left as it was.
void LoadMemoFromFile(Memo &memo, const std::string &path,
                      SequenceSource source = SequenceSource::Chosen);

// Writes the memo's text to the file, creating or replacing it. Throws EFCreateError.
void SaveMemoToFile(const Memo &memo, const std::string &path);

} // namespace motion
