// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace motion {

class MotorPanel;

// The sequence editor: "Edit mod", " Load", " Salva" and "Clear all" over the memo. Besides the
// memo's text they decide when "Avvia" and "Ferma" can be pressed and "Ripeti ciclo" ticked.
class SequenceEditor
{
public:
    explicit SequenceEditor(MotorPanel &panel);
    SequenceEditor(const SequenceEditor &) = delete;
    SequenceEditor &operator=(const SequenceEditor &) = delete;

    void CheckBox4Click();
    void BitBtn5Click();
    void BitBtn9Click();
    void BitBtn4Click();

private:
    MotorPanel &m_panel;
};

} // namespace motion
