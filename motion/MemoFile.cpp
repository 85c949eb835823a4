// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/MemoFile.h"

#include "motion/Controls.h"
#include "motion/SequenceFile.h"

namespace motion {

namespace {

std::size_t characters(const std::string &utf8)
{
    std::size_t count = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

} // namespace

// Every byte of a file is at least one character of the memo: a file of more bytes than the
// memo holds characters need not be read to be refused.
static_assert(MemoCapacity <= MaxSequenceFileBytes);

void LoadMemoFromFile(Memo &memo, const std::string &path, SequenceSource source)
{
    std::string text;
    try {
        text = LoadSequenceFile(path, memo.capacity(), source);
    } catch (const EFileTooLarge &) {
        throw EMemoCapacity();
    }
    if (characters(text) > memo.capacity())
        throw EMemoCapacity();
    memo.setText(text);
}

void SaveMemoToFile(const Memo &memo, const std::string &path)
{
    SaveSequenceFile(path, memo.text());
}

} // namespace motion
