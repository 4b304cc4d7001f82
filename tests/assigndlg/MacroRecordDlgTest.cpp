// The dialog's own behaviour: what it reads and corrects at start, group and
// step editing and what reaches macro.xml, its end values, the capture control
// of its pages, import and export, and how each page looks.
#include <QComboBox>
#include <QLabel>

#include "DialogRig.h"
#include "ui/SComboBox.h"
#include "widgets/SCheckBoxEx.h"
#include "widgets/STabCtrl2.h"

namespace {

using dlgtest::DialogRig;

// The settings select group 1 ("Jump"), fixed delay (mode 1) of 25, repeat 3 and play entry 2.
// skcode 458757 is 0x70005, key B. 458796 is 0x7002C, Space; 786637 is 0xC00CD, Play Pause.
constexpr const char* kTwoGroups =
    "<config type=\"0\" repeat=\"3\" mode=\"1\" delay=\"25\" media=\"1\" function=\"1\" group=\"1\" skcode=\"458757\" "
    "play=\"2\"/><macro><group name=\"Group 0\"><item code=\"458756\" state=\"1\" delay=\"5\" name=\"A\"/>"
    "<item code=\"458756\" state=\"0\" delay=\"0\" name=\"A\"/></group>"
    "<group name=\"Jump\"><item code=\"458796\" state=\"1\" delay=\"7\" name=\"Space\"/>"
    "<item code=\"786637\" state=\"0\" delay=\"9\" name=\"Play Pause\"/>"
    "<item code=\"458796\" state=\"0\" delay=\"0\" name=\"Space\"/></group></macro>";

TEST(MacroRecordDlg, StartShowsTheStoredChoices) {
    DialogRig rig;
    // The keys are given B first, yet the label below reads "A,B".
    rig.assign = {{5, "B"}, {4, "A"}};
    rig.Open(kTwoGroups);
    const MacroRecordConfig& cfg = rig.library.Config();

    EXPECT_EQ(rig.Find<QLabel>("text_recording_keys")->text(), "A,B");
    // Selection and step list both follow config group 1: Jump has three steps.
    EXPECT_EQ(rig.Groups()->GetSel(), 1);
    EXPECT_EQ(rig.Steps()->GetCount(), 3);
    // skcode 0x70005 is shown by its name, B.
    EXPECT_EQ(rig.Find<QLabel>("edit_single_key")->text(), "B");
    // Mode 1 checks the fixed-delay box and enables the delay edit, which shows the stored 25.
    EXPECT_TRUE(rig.Find<QAbstractButton>("chk_macro_fixed_delay")->isChecked());
    EXPECT_FALSE(rig.Find<QAbstractButton>("chk_macro_realy_delay")->isChecked());
    EXPECT_EQ(rig.Find<QLineEdit>("edit_macro_delay_time")->text(), "25");
    EXPECT_TRUE(rig.Find<QLineEdit>("edit_macro_delay_time")->isEnabled());
    EXPECT_EQ(rig.Find<QLineEdit>("edit_macro_repeat_times")->text(), "3");
    EXPECT_FALSE(rig.Find<QAbstractButton>("chk_macro_record")->isChecked());
    // Play mode entry 2 is "toggle", whose value playback knows as 4.
    EXPECT_EQ(rig.Find<ui::SComboBox>("macro_play_mode")->GetCurSel(), 2);
    EXPECT_EQ(cfg.playValue, 4);
    // The two entries come from kConfigXml's funkey list. Stored media 1 selects the second entry.
    auto* media = rig.Find<ui::SComboBox>("cmb_media_keys");
    ASSERT_EQ(media->GetCount(), 2);
    EXPECT_EQ(media->itemText(0), "Play Pause");
    EXPECT_EQ(media->GetCurSel(), 1);
    EXPECT_EQ(rig.Find<ui::SComboBox>("cmb_function_keys")->GetCurSel(), 1);
    // Cells of a step row: code in lower-case hex, name, state, delay.
    QWidget* row = rig.Steps()->GetRow(1);
    EXPECT_EQ(row->findChild<QLabel*>("key_code")->text(), "c00cd");
    EXPECT_EQ(row->findChild<QLabel*>("key_name")->text(), "Play Pause");
    // Row 1 has state 0 and shows "replace"; row 0 has state 1 and shows "key down".
    EXPECT_EQ(row->findChild<QLabel*>("key_state")->text(), "replace");
    EXPECT_EQ(rig.Steps()->GetRow(0)->findChild<QLabel*>("key_state")->text(), "key down");
    EXPECT_EQ(row->findChild<QLineEdit*>("key_delay")->text(), "9");
    // Filling the rows renamed nothing and moved no delay.
    EXPECT_EQ(rig.library.Groups()[1].name, "Jump");
    EXPECT_EQ(rig.StepsOf(1), "7002c 1 7 Space\nc00cd 0 9 Play Pause\n7002c 0 0 Space\n");
}

TEST(MacroRecordDlg, OutOfRangeSettingsAreCorrectedAtStart) {
    // Stored values that name no group or no mode are corrected at start. Traced: group 2 with one
    // group becomes 0, mode 3 becomes 0, and group -1 becomes 0. For the empty library the config
    // group becomes 0 even though the list has no row to select (-1). Only fixed delay (mode 1)
    // enables the edit; mode 2 shows "0".
    const struct {
        const char* what;
        std::string xml;
        int group, mode, groupSel;
        bool delayEnabled;
        const char* delayText;
    } cases[] = {
        {"group past the end", "<config group=\"2\" mode=\"0\" delay=\"40\"/><macro><group name=\"x\"/></macro>", 0, 0,
         0, false, "40"},
        {"mode 3", "<config group=\"0\" mode=\"3\" delay=\"40\"/><macro><group name=\"x\"/></macro>", 0, 0, 0, false,
         "40"},
        {"no delay", "<config group=\"-1\" mode=\"2\" delay=\"40\"/><macro><group name=\"x\"/></macro>", 0, 2, 0, false,
         "0"},
        {"empty library", "<config group=\"-1\" mode=\"0\"/>", 0, 0, -1, false, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        rig.Open(c.xml);
        EXPECT_EQ(rig.library.Config().group, c.group);
        EXPECT_EQ(rig.library.Config().mode, c.mode);
        EXPECT_EQ(rig.Groups()->GetSel(), c.groupSel);
        EXPECT_EQ(rig.Find<QLineEdit>("edit_macro_delay_time")->isEnabled(), c.delayEnabled);
        EXPECT_EQ(rig.Find<QLineEdit>("edit_macro_delay_time")->text(), c.delayText);
        // The corrected mode is what the file holds; the 0 shown in mode 2 is not stored.
        EXPECT_NE(rig.MacroXml().find("mode=\"" + std::to_string(c.mode) + "\""), std::string::npos);
        // Correction never rewrites the delay: it stays 40 where stored, and is 0 where the
        // attribute is absent.
        EXPECT_EQ(rig.library.Config().delay, c.xml.find("delay") != std::string::npos ? 40 : 0);
    }
}

TEST(MacroRecordDlg, EndValuesAndWhatOkTakes) {
    // OK ends with 1 and Cancel with 2; Delete ends with 65596. OK on pages 0 and 2 copies the
    // selected row (0) into the config group. OK on page 3, Cancel and Delete all leave the 1 set
    // below.
    const struct {
        const char* what;
        const char* button;
        int page;
        int endValue;
        int group;  // library's group afterwards
    } cases[] = {
        {"OK on the macro page", "btnOK", 0, 1, 0},
        {"OK on the media page", "btnOK", 2, 1, 0},
        {"OK on the function page keeps group", "btnOK", 3, 1, 1},
        {"Cancel", "btnCancel", 0, 2, 1},
        {"Delete", "btnDelete", 0, 65596, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        rig.Open(kTwoGroups);
        rig.Find<STabCtrl2>("tab_macro_mode_selection")->SetCurSel(c.page);
        rig.ClickGroup(0);
        rig.library.Config().group = 1;  // OK must copy the selection, not keep this
        rig.Find<QLineEdit>("edit_macro_repeat_times")->setText("7");
        // A zero-delay timer fires only once DoModal's own event loop runs, so the clicks reach a
        // dialog that is already modal.
        QTimer::singleShot(0, rig.dlg.get(), [&] {
            rig.Click(c.button);
            rig.Click("btnOK");  // a second end is ignored
        });
        EXPECT_EQ(rig.dlg->DoModal(), c.endValue);
        EXPECT_EQ(rig.library.Config().group, c.group);
        // Settings changed in the dialog stay saved, whatever the end.
        EXPECT_NE(rig.MacroXml().find("repeat=\"7\""), std::string::npos);
    }
    // With no groups there is no row to select, so OK stores -1 as the group.
    DialogRig empty;
    empty.Open("<config group=\"0\"/>");
    QTimer::singleShot(0, empty.dlg.get(), [&] { empty.Click("btnOK"); });
    EXPECT_EQ(empty.dlg->DoModal(), 1);
    EXPECT_EQ(empty.library.Config().group, -1) << "OK with no group selected";
}

TEST(MacroRecordDlg, GroupAndStepEditingReachMacroXml) {
    DialogRig rig;
    rig.Open(kTwoGroups);
    rig.ClickGroup(1);

    // Steps: down moves, up on row 0 and down on the last row do nothing.
    rig.Steps()->SetSel(0, false);
    // Traced from [Space down 7, Play Pause 9, Space up 0]: moving row 0 down gives [Play Pause,
    // Space down, Space up] with row 1 selected.
    rig.Click("item_down");
    EXPECT_EQ(rig.Steps()->GetSel(), 1);
    // Up on row 0 and, below, down on row 2 are no-ops, so the order stays as it was after the
    // first move.
    rig.Steps()->SetSel(0, false);
    rig.Click("item_up");
    rig.Steps()->SetSel(2, false);
    rig.Click("item_down");
    EXPECT_EQ(rig.StepsOf(1), "c00cd 0 9 Play Pause\n7002c 1 7 Space\n7002c 0 0 Space\n");
    // Up on row 2 gives [Play Pause, Space up, Space down]. Deleting row 0 then leaves [Space up
    // 0, Space down 7].
    rig.Steps()->SetSel(2, false);
    rig.Click("item_up");
    EXPECT_EQ(rig.Steps()->GetSel(), 1);
    rig.Steps()->SetSel(0, false);
    rig.Click("item_delete");
    EXPECT_EQ(rig.StepsOf(1), "7002c 0 0 Space\n7002c 1 7 Space\n");

    // Delay edits: a number with trailing text, no number, nothing.
    QLineEdit* delay = rig.RowEdit(rig.Steps(), 0, "key_delay");
    // Only the leading number is taken, so the delay becomes 12.
    delay->setText("12ab");
    EXPECT_EQ(rig.library.Groups()[1].steps[0].delay, 12);
    // Text with no number is rejected and the edit shows the kept delay again.
    delay->setText("ab");
    EXPECT_EQ(delay->text(), "12");
    rig.RowEdit(rig.Steps(), 1, "key_delay")->setText("");
    EXPECT_EQ(rig.library.Groups()[1].steps[1].delay, 0);
    // A negative delay is stored as -4 and written to the file as its unsigned 32-bit value,
    // 4294967292.
    rig.RowEdit(rig.Steps(), 1, "key_delay")->setText(" -4");
    EXPECT_EQ(rig.library.Groups()[1].steps[1].delay, -4);
    const std::string beforeRename = rig.MacroXml();
    EXPECT_EQ(beforeRename.find("delay=\"12\""), std::string::npos) << "step edits are not saved by themselves";

    // Groups: rename by typing (saved), add, delete.
    rig.RowEdit(rig.Groups(), 0, "group_name")->setText("Walk");
    // New groups are named from the group count: with 2 groups the first is "Group 2" and with 3
    // the next is "Group 3".
    rig.Click("groupAdd");
    rig.Click("groupAdd");
    EXPECT_EQ(rig.Groups()->GetCount(), 4);
    rig.Groups()->SetSel(3, false);
    // Deleting the selected last row leaves nothing selected and clears both the config group and
    // the step list.
    rig.Click("groupDel");
    EXPECT_EQ(rig.Groups()->GetSel(), -1);
    EXPECT_EQ(rig.library.Config().group, -1);
    EXPECT_EQ(rig.Steps()->GetCount(), 0);
    // After the delete the count is 3 again, so this group is also named "Group 3".
    rig.Click("groupAdd");  // with no group chosen, the new first row is chosen
    EXPECT_EQ(rig.library.Config().group, 0);
    EXPECT_EQ(rig.Groups()->GetSel(), 0);
    // Deleting "Walk" at row 0 moves "Jump" up to row 0, as the saved file shows.
    rig.Groups()->SetSel(0, false);
    rig.Click("groupDel");  // the group behind takes the row and shows its steps
    EXPECT_EQ(rig.Groups()->GetSel(), 0);
    EXPECT_EQ(rig.Steps()->GetCount(), 2);

    // The header marks a column without reordering anything.
    rig.Steps()->ClickHeader(3);
    // Two clicks on the same header set its mark to descending; the saved step order below is
    // unchanged.
    rig.Steps()->ClickHeader(3);
    EXPECT_EQ(rig.Steps()->SortMarks()[3], ui::SortMark::Descending);

    ASSERT_TRUE(rig.library.Save());  // what the window does after OK
    // Every edit above arrives here: group 0 is selected, "Walk" is gone, Jump's steps are
    // reordered with delays 12 and -4, and two numbered groups follow.
    EXPECT_EQ(rig.MacroXml(),
              "<?xml version=\"1.0\"?>\n"
              "<config type=\"0\" repeat=\"3\" mode=\"1\" delay=\"25\" media=\"1\" function=\"1\" group=\"0\" "
              "skcode=\"458757\" play=\"2\" />\n"
              "<macro>\n"
              "\t<group name=\"Jump\">\n"
              "\t\t<item code=\"458796\" state=\"0\" delay=\"12\" name=\"Space\" />\n"
              "\t\t<item code=\"458796\" state=\"1\" delay=\"4294967292\" name=\"Space\" />\n"
              "\t</group>\n"
              "\t<group name=\"Group 2\" />\n"
              "\t<group name=\"Group 3\" />\n"
              "</macro>\n");
}

// Each page decides whether the listener's reader runs and the driver captures. Page 1 captures
// single keys. Page 0 captures only while recording is on. Pages 2 and 3 stop the reader.
TEST(MacroRecordDlg, PagesControlTheCapture) {
    DialogRig rig;
    rig.Open("<config type=\"0\" group=\"0\"/><macro><group name=\"x\"/></macro>");
    auto* tabs = rig.Find<STabCtrl2>("tab_macro_mode_selection");
    const std::string before = rig.MacroXml();

    // Choosing the single-key page sets type 1 and saves it to macro.xml at once.
    tabs->SetCurSel(1);
    EXPECT_TRUE(rig.listener->IsRunning());
    EXPECT_TRUE(rig.driver.Capturing());
    EXPECT_EQ(rig.library.Config().type, 1);
    EXPECT_NE(rig.MacroXml().find("type=\"1\""), std::string::npos);
    tabs->SetCurSel(2);
    EXPECT_FALSE(rig.listener->IsRunning());
    tabs->SetCurSel(0);
    EXPECT_FALSE(rig.listener->IsRunning()) << "recording never started";

    rig.Click("chk_macro_record");
    EXPECT_TRUE(rig.dlg->CaptureRunning());
    EXPECT_EQ(rig.Find<QAbstractButton>("chk_macro_record")->text(), "Stop record");
    // Leaving page 0 while recording stops the reader. Returning to page 0 with the switch still
    // on starts it again.
    tabs->SetCurSel(3);
    EXPECT_FALSE(rig.listener->IsRunning());
    tabs->SetCurSel(0);  // recording resumes
    EXPECT_TRUE(rig.listener->IsRunning());
    EXPECT_TRUE(rig.driver.Capturing());
    rig.Click("chk_macro_record");
    EXPECT_FALSE(rig.listener->IsRunning());
    EXPECT_EQ(rig.Find<QAbstractButton>("chk_macro_record")->text(), "Start record");

    // Closing the dialog gives the reader back to the window.
    rig.dlg.reset();
    // Once the dialog is destroyed, the reader runs again for the window.
    EXPECT_TRUE(rig.listener->IsRunning());
}

// Without a chosen group the switch goes back off and says what is missing.
TEST(MacroRecordDlg, RecordSwitchNeedsAChosenGroup) {
    // Both cases have no selection, so the switch cannot start. The message tells an empty library
    // apart from a library with no group selected.
    const struct {
        const char* what;
        const char* library;
        const char* message;
    } cases[] = {
        {"no group at all", "<config group=\"0\"/>", "Add a macro group with New, then start recording."},
        {"none selected", "<config group=\"0\"/><macro><group name=\"x\"/></macro>",
         "Select the macro group to record into, then start recording."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        rig.Open(c.library);
        // Clears the selection even where a group exists, so both cases start with no row
        // selected.
        rig.Groups()->SetSel(-1, false);
        std::vector<std::string> messages;
        ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
            // The reader is stopped before the message shows.
            EXPECT_FALSE(rig.listener->IsRunning());
            messages.push_back(r.caption.toStdString() + "|" + r.text.toStdString());
            return ui::IDOK;
        });
        rig.Click("chk_macro_record");
        auto* sw = rig.Find<QAbstractButton>("chk_macro_record");
        EXPECT_FALSE(sw->isChecked());
        EXPECT_EQ(sw->text(), "Start record");
        EXPECT_FALSE(rig.listener->IsRunning());
        // The refused switch leaves the recording flag at 0 in the config.
        EXPECT_EQ(rig.library.Config().recording, 0);
        EXPECT_EQ(messages, std::vector<std::string>{std::string("Warning|") + c.message});
    }
}

// A stored index that names no entry selects nothing (the list would show its
// first entry by itself), so that choosing any entry, the first one included,
// is a change that is stored and saved.
TEST(MacroRecordDlg, StoredIndexThatNamesNoEntrySelectsNothing) {
    DialogRig rig;
    // Both lists hold two entries, so media 50 and function 2 name no entry, and neither does play
    // -1. playValue is 0 when play names no entry.
    rig.Open("<config type=\"2\" media=\"50\" function=\"2\" play=\"-1\"/>");
    MacroRecordConfig& cfg = rig.library.Config();
    EXPECT_EQ(cfg.playValue, 0);
    const struct {
        const char* list;
        int32_t MacroRecordConfig::*field;
        int32_t stored;
        const char* saved;
    } cases[] = {
        {"cmb_media_keys", &MacroRecordConfig::media, 50, "media=\"0\""},
        {"cmb_function_keys", &MacroRecordConfig::function, 2, "function=\"0\""},
        {"macro_play_mode", &MacroRecordConfig::play, -1, "play=\"0\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        auto* list = rig.Find<ui::SComboBox>(c.list);
        ASSERT_GT(list->GetCount(), 0);
        // Nothing is selected, so the list shows no text instead of its first entry.
        EXPECT_EQ(list->GetCurSel(), -1);
        EXPECT_EQ(list->currentText(), "");
        EXPECT_EQ(cfg.*c.field, c.stored);
        list->setCurrentIndex(0);  // the user picks the first entry
        // The stored value was out of range, so picking entry 0 changes it to 0, which is then
        // saved.
        EXPECT_EQ(cfg.*c.field, 0);
        EXPECT_NE(rig.MacroXml().find(c.saved), std::string::npos);
    }
    // playValue follows the item data of the chosen entry; entry 2 carries 4, as the start test
    // shows.
    EXPECT_EQ(cfg.playValue, rig.Find<ui::SComboBox>("macro_play_mode")->GetItemData(0));
}

// Concatenates n copies of unit; reserve sizes the buffer once for a long string.
std::string Repeat(const std::string& unit, size_t n) {
    std::string s;
    s.reserve(unit.size() * n);
    for (size_t i = 0; i < n; ++i) s += unit;
    return s;
}

// Recording and New stop at the library's limits and say so; what is left
// saves and loads again.
TEST(MacroRecordDlg, RecordingAndNewStopAtTheLibrarysLimits) {
    DialogRig rig;
    // Every group but one step taken: one full group and the empty one recorded into.
    rig.Open("<config group=\"1\" mode=\"2\"/><macro><group name=\"full\">" +
             Repeat("<item code=\"458756\" state=\"1\"/>", MacroLibrary::kMaxSteps - 1) +
             "</group><group name=\"rec\"/>" + Repeat("<group/>", MacroLibrary::kMaxGroups - 2) + "</macro>");
    // The hook answers each message with OK and records "caption|text" so the exact wording can be
    // compared.
    std::vector<std::string> messages;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        messages.push_back(r.caption.toStdString() + "|" + r.text.toStdString());
        return ui::IDOK;
    });
    auto* sw = rig.Find<QAbstractButton>("chk_macro_record");
    rig.Click("chk_macro_record");
    ASSERT_TRUE(rig.dlg->CaptureRunning());
    // This press makes the step count exactly the limit. The step is stored with delay 0 because
    // mode is 2.
    rig.dlg->PostMessage(MacroRecordDlg::kKeyMessage, 0x70004, 1);
    rig.dlg->PostMessage(MacroRecordDlg::kKeyMessage, 0x70004, 0);  // one step too many
    rig.dlg->PostMessage(MacroRecordDlg::kKeyMessage, 0x70005, 1);  // finds recording stopped
    QApplication::processEvents();
    EXPECT_EQ(rig.StepsOf(1), "70004 1 0 A\n");
    EXPECT_FALSE(sw->isChecked());
    EXPECT_EQ(sw->text(), "Start record");
    EXPECT_FALSE(rig.listener->IsRunning());
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Warning|The macros hold 20000 steps, as many as they can. Recording has stopped."});

    // The library already holds the group limit, so New adds nothing and shows the second warning.
    rig.Click("groupAdd");
    EXPECT_EQ(rig.Groups()->GetCount(), static_cast<int>(MacroLibrary::kMaxGroups));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Warning|The macros hold 1000 groups, as many as they can. Delete a group to add another.");

    // A library filled to both limits must still save and load back equal.
    ASSERT_TRUE(rig.library.Save());  // what the window does after OK
    MacroLibrary next;
    ASSERT_TRUE(next.Load(rig.File("macro.xml")));
    EXPECT_EQ(next.Groups(), rig.library.Groups());
}

TEST(MacroRecordDlg, DelayModesAndTheirEdit) {
    DialogRig rig;
    // Mode 0 (real time) starts with the delay edit disabled, even though a delay of 30 is stored.
    rig.Open("<config mode=\"0\" delay=\"30\"/>");
    auto* edit = rig.Find<QLineEdit>("edit_macro_delay_time");
    EXPECT_FALSE(edit->isEnabled());
    rig.Click("chk_macro_fixed_delay");
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->text(), "30");
    edit->setText("75");
    EXPECT_EQ(rig.library.Config().delay, 75);
    EXPECT_NE(rig.MacroXml().find("mode=\"1\" delay=\"75\""), std::string::npos);
    // The mode changes to 2 and is saved, while the stored delay of 75 is kept for a later
    // fixed-delay mode.
    rig.Click("chk_macro_no_delay");
    EXPECT_EQ(edit->text(), "0");
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(rig.library.Config().delay, 75) << "the 0 shown in mode 2 is not stored";
    EXPECT_NE(rig.MacroXml().find("mode=\"2\" delay=\"75\""), std::string::npos);
    // Real time sets mode 0 and disables the edit again.
    rig.Click("chk_macro_realy_delay");
    EXPECT_EQ(rig.library.Config().mode, 0);
    EXPECT_FALSE(edit->isEnabled());
}

TEST(MacroRecordDlg, ImportAndExportThroughTheButtons) {
    DialogRig rig;
    rig.Open(kTwoGroups);
    EXPECT_TRUE(rig.Find<QWidget>("groupImport")->isVisible());
    EXPECT_TRUE(rig.Find<QWidget>("groupExport")->isVisible());
    std::vector<std::string> messages;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        messages.push_back(r.text.toStdString());
        return ui::IDOK;
    });
    // The file chooser hook returns `answer`; an empty answer stands for a cancelled file dialog.
    // `suggested` captures the name the dialog proposes.
    QString answer;
    QString suggested;
    MacroRecordDlg::SetFileChooser([&](QWidget*, bool, const QString& name) {
        suggested = name;
        return answer;
    });

    // Export needs a selected group, so this click only shows the message.
    rig.Groups()->SetSel(-1, false);
    rig.Click("groupExport");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Select the macro group to export.");

    rig.ClickGroup(1);
    answer = QString::fromStdString(rig.File("jump.xml"));
    rig.Click("groupExport");
    // The proposed file name is the group name with ".xml" added.
    EXPECT_EQ(suggested, "Jump.xml");
    // The chooser still answers jump.xml, so the group just exported comes back in. Its name is
    // taken and the library has 2 groups, so it arrives as "Jump 2".
    rig.Click("groupImport");
    ASSERT_EQ(rig.Groups()->GetCount(), 3);
    EXPECT_EQ(rig.library.Groups()[2].name, "Jump 2");
    EXPECT_EQ(rig.library.Groups()[2].steps, rig.library.Groups()[1].steps);
    EXPECT_EQ(rig.RowEdit(rig.Groups(), 2, "group_name")->text(), "Jump 2");
    EXPECT_NE(rig.MacroXml().find("Jump 2"), std::string::npos) << "saved at once";

    const std::string saved = rig.MacroXml();
    WriteText(rig.File("bad.xml"), "<group name=\"x\"><item code=\"0\" state=\"1\"/></group>");
    answer = QString::fromStdString(rig.File("bad.xml"));
    rig.Click("groupImport");
    ASSERT_EQ(messages.size(), 2u);
    // The file's group 0 and step 0 are reported one-based, as step 1 of group 1.
    EXPECT_EQ(messages[1], "Step 1 of group 1 in the file has no valid key. Nothing was imported.");
    EXPECT_EQ(rig.Groups()->GetCount(), 3);
    EXPECT_EQ(rig.MacroXml(), saved);

    // More steps than the library has room for, with the steps it holds: refused
    // before anything is saved.
    std::string many = "<group name=\"many\">";
    // The file has kMaxSteps - 4 steps. The library already holds 2 + 3 + 3 = 8, so importing
    // would reach kMaxSteps + 4.
    for (size_t i = 0; i + 4 < MacroLibrary::kMaxSteps; ++i) many += "<item code=\"458756\" state=\"1\"/>";
    WriteText(rig.File("many.xml"), many + "</group>");
    answer = QString::fromStdString(rig.File("many.xml"));
    rig.Click("groupImport");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2],
              "With this file the macros would hold more than 1000 groups or 20000 steps. Nothing was imported.");
    EXPECT_EQ(rig.Groups()->GetCount(), 3);
    EXPECT_EQ(rig.MacroXml(), saved);

    answer.clear();  // the user cancelled the file dialog
    // With an empty answer, neither button shows a message or changes anything.
    rig.Click("groupImport");
    rig.Click("groupExport");
    EXPECT_EQ(messages.size(), 3u);
}

// Pixels that differ between two shots inside rect.
int Differing(const QImage& a, const QImage& b, const QRect& rect) {
    // QRect's right and bottom are inclusive, so every pixel of rect is compared. Both images must
    // cover rect.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// In each language the test captures every page of the dialog and checks which widget each page
// shows. The shots are compared afterwards.
TEST(MacroRecordDlg, EveryPageInBothLanguages) {
    const char* pageWidgets[] = {"macro_group", "edit_single_key", "cmb_media_keys", "cmb_function_keys"};
    std::map<std::string, QImage> shots;
    QRect pageArea;
    for (const char* lang : {"lang_en", "lang_cn"}) {
        SCOPED_TRACE(lang);
        DialogRig rig(lang);
        rig.assign = {{4, "A"}, {41, "Escape"}};
        rig.Open(kTwoGroups);
        rig.ClickGroup(1);
        auto* tabs = rig.Find<STabCtrl2>("tab_macro_mode_selection");
        // The page area is mapped into dialog coordinates. The value from the last language's
        // dialog is used for every comparison.
        pageArea = QRect(tabs->mapTo(rig.dlg.get(), tabs->PageRect().topLeft()), tabs->PageRect().size());
        for (int page = 0; page < 4; ++page) {
            tabs->SetCurSel(page);
            // Each of the four widgets belongs to one page and is visible only on that page.
            for (int w = 0; w < 4; ++w) EXPECT_EQ(rig.Find<QWidget>(pageWidgets[w])->isVisible(), w == page) << page;
            const QImage img = rig.dlg->grab().toImage();
            // lang + 5 skips the "lang_" prefix, so names end in "_en" or "_cn".
            const std::string name = "assigndlg_page" + std::to_string(page) + "_" + (lang + 5);
            EXPECT_TRUE(img.save(dlgtest::ScreenshotPath(QString::fromStdString(name + ".png"))));
            shots[name] = img;
        }
        // Texts the dialog sets itself follow the language too.
        rig.Find<STabCtrl2>("tab_macro_mode_selection")->SetCurSel(0);
        rig.Click("chk_macro_record");
        const QString stop = rig.Find<QAbstractButton>("chk_macro_record")->text();
        EXPECT_EQ(stop, lang == std::string("lang_cn") ? QString::fromUtf8("停止录制") : QString("Stop record"));
        EXPECT_EQ(rig.Steps()->GetRow(0)->findChild<QLabel*>("key_state")->text(),
                  lang == std::string("lang_cn") ? QString::fromUtf8("按下") : QString("key down"));
        EXPECT_EQ(rig.Find<ui::SComboBox>("cmb_media_keys")->itemText(0),
                  lang == std::string("lang_cn") ? QString::fromUtf8("播放/暂停") : QString("Play Pause"));
        QString message;
        ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
            message = r.caption + u'|' + r.text;
            return ui::IDOK;
        });
        rig.Groups()->SetSel(-1, false);
        rig.Click("groupExport");
        EXPECT_EQ(message, lang == std::string("lang_cn") ? QString::fromUtf8("警告|请先选中要导出的宏组。")
                                                          : QString("Warning|Select the macro group to export."));
        rig.Click("chk_macro_record");  // off, then on without a selected group
        rig.Click("chk_macro_record");
        EXPECT_EQ(message, lang == std::string("lang_cn")
                               ? QString::fromUtf8("警告|请先选中要录制到的宏组，再开始录制。")
                               : QString("Warning|Select the macro group to record into, then start recording."));
    }
    // Each page draws something of its own, and each language its own words.
    for (int a = 0; a < 4; ++a) {
        const QImage& en = shots["assigndlg_page" + std::to_string(a) + "_en"];
        // Within the page area, a page differs from the same page in the other language by more
        // than 500 pixels, and from every other English page by more than 2000.
        EXPECT_GT(Differing(en, shots["assigndlg_page" + std::to_string(a) + "_cn"], pageArea), 500) << a;
        for (int b = a + 1; b < 4; ++b)
            EXPECT_GT(Differing(en, shots["assigndlg_page" + std::to_string(b) + "_en"], pageArea), 2000) << a << b;
    }
}

}  // namespace
