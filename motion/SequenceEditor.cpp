// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/SequenceEditor.h"

#include "motion/MemoFile.h"
#include "motion/MotorPanel.h"

namespace motion {

// Wires four panel controls to handlers that load, save, clear and unlock the sequence memo, and
// that enable or disable the run controls to match. The handlers keep nothing themselves: their
// state is the widgets'. They capture this, so the editor must outlive any click.
SequenceEditor::SequenceEditor(MotorPanel &panel)
    : m_panel(panel)
{
    const Panel &p = m_panel.panel();
    p.CheckBox4.clicked.setHandler([this] { CheckBox4Click(); });
    p.BitBtn5.clicked.setHandler([this] { BitBtn5Click(); });
    p.BitBtn9.clicked.setHandler([this] { BitBtn9Click(); });
    p.BitBtn4.clicked.setHandler([this] { BitBtn4Click(); });
}

void SequenceEditor::CheckBox4Click()
{
    const Panel &p = m_panel.panel();
    if (p.CheckBox4.checked()) {
        p.Memo1.setReadOnly(false);
        p.BitBtn4.setEnabled(true);
        p.BitBtn7.setEnabled(false);
        p.BitBtn8.setEnabled(false);
        // The working file is saved when this box becomes ticked, so a repeat left on would reload
        // the text from before the edits.
        p.CheckBox3.setChecked(false);
        p.CheckBox3.setEnabled(false);
        p.Memo1.setBackground(MemoBackground::InactiveCaptionText);
    } else {
        p.Memo1.setReadOnly(true);
        p.BitBtn4.setEnabled(false);
        p.BitBtn7.setEnabled(true);
        p.BitBtn8.setEnabled(true);
        p.CheckBox3.setEnabled(true);
        p.Memo1.setBackground(MemoBackground::Window);
    }
}

void SequenceEditor::BitBtn5Click()
{
    const Panel &p = m_panel.panel();
    // Unticked before the dialog opens, so repeat stays off even when the user cancels.
    p.CheckBox3.setChecked(false);
    const auto path = p.OpenDialog1.execute();
    if (!path)
        return;
    LoadMemoFromFile(p.Memo1, *path);
    p.BitBtn7.setEnabled(true);
    p.BitBtn8.setEnabled(true);
}

void SequenceEditor::BitBtn9Click()
{
    const Panel &p = m_panel.panel();
    const auto path = p.SaveDialog1.execute();
    if (!path)
        return;
    SaveMemoToFile(p.Memo1, *path);
}

void SequenceEditor::BitBtn4Click()
{
    const Panel &p = m_panel.panel();
    p.Memo1.setText("");
    // An empty memo has no line to run; a load or leaving edit mode enables both buttons again.
    p.BitBtn7.setEnabled(false);
    p.BitBtn8.setEnabled(false);
}

} // namespace motion
