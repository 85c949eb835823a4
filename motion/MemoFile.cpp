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

void LoadMemoFromFile(Memo &memo, const std::string &path)
{
    const std::string text = LoadSequenceFile(path);
    if (characters(text) > memo.capacity())
        throw EMemoCapacity();
    memo.setText(text);
}

void SaveMemoToFile(const Memo &memo, const std::string &path)
{
    SaveSequenceFile(path, memo.text());
}

} // namespace motion
