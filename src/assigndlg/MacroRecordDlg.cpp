/*
 * Runs the macro dialog. It watches the filter listener for keys, posts each key to itself with
 * the driver's stamp and, on the UI thread, either records it as a step of the selected group or,
 * on the single-key page, stores it as the single key. OnLayoutReady finds the layout's widgets by
 * name and id, fills them from the library's config and then subscribes the handlers. From then on
 * each setting change is written back to the config and saved. The group list's selection, the
 * stored group index and the step list's group are kept in step, so steps land in the group shown
 * selected.
 */
#include "assigndlg/MacroRecordDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "app/AppConfig.h"
#include "data/KeyNameTable.h"
#include "data/LenientNumber.h"
#include "data/MacroGroupFile.h"
#include "data/MacroLibrary.h"
#include "fnkeys/FilterListener.h"
#include "fnkeys/KeyActionService.h"
#include "platform/Clock.h"
#include "ui/HostDialog.h"
#include "ui/MessageBox.h"
#include "ui/PostedMessage.h"
#include "ui/SComboBox.h"
#include "ui/SListView.h"
#include "ui/SMCListView.h"
#include "ui/TranslatorManager.h"
#include "widgets/SCheckBoxEx.h"
#include "widgets/STabCtrl2.h"

namespace {

// Control ids in the layout, used with FindChildById and On. The three delay switches stand for
// modes 0, 1 and 2, in that order.
constexpr int kTabsId = 65564;
constexpr int kRepeatEditId = 65584;
constexpr int kDelayEditId = 65585;
constexpr int kDelaySwitchIds[3] = {65586, 65587, 65588};
constexpr int kSingleRecordId = 65591;
constexpr int kSingleKeyId = 65592;
constexpr int kMediaListId = 65593;
constexpr int kFunctionListId = 65594;
constexpr int kPlayModeId = 65590;
constexpr int kRecordSwitchId = 65589;

const QString kContext = QStringLiteral("MacroRecordDlg");

QString Tr(const char* source) { return ui::TranslatorManager::Tr(kContext, QString::fromUtf8(source)); }

// A key event with the time the key happened, as the filter driver stamped it.
class KeyMessage : public ui::PostedMessage {
public:
    // The code goes in wparam and the pressed state as 1 or 0 in lparam, the same shape OnMessage
    // reads; only this class also carries the stamp in microseconds.
    KeyMessage(int32_t code, bool pressed, int64_t us)
        : ui::PostedMessage(MacroRecordDlg::kKeyMessage, static_cast<uint32_t>(code), pressed ? 1 : 0), us(us) {}
    const int64_t us;
};

// This is a function-local static, so a chooser set with SetFileChooser holds for every dialog
// until it is replaced. While it is empty, ChooseFile shows a QFileDialog.
MacroRecordDlg::FileChooser& Chooser() {
    static MacroRecordDlg::FileChooser chooser;
    return chooser;
}

// Saving starts in the home folder with the suggested name and accepts any name. Opening needs an
// existing file. An empty result means nothing was chosen.
QString ChooseFile(QWidget* owner, bool save, const QString& suggested) {
    if (Chooser()) return Chooser()(owner, save, suggested);
    QFileDialog files(owner, save ? Tr("Export macro group") : Tr("Import macro groups"),
                      save ? QDir::home().filePath(suggested) : QString(), Tr("Macro files (*.xml)"));
    files.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    files.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Modal to the dialog only, like our own boxes: the demo's emulator keyboard stays usable.
    ui::MakeOwnerModal(files);
    return files.exec() == QDialog::Accepted ? files.selectedFiles().value(0) : QString();
}

// A file name from a group name: characters that file systems refuse become '_'.
QString FileNameFor(const std::string& groupName) {
    // The group name is trimmed first. For example, " a/b " becomes "a_b.xml", and a blank name
    // becomes "macro.xml".
    QString name = QString::fromStdString(groupName).trimmed();
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20) c = u'_';
    return (name.isEmpty() ? QStringLiteral("macro") : name) + QStringLiteral(".xml");
}

}  // namespace

void MacroRecordDlg::SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

// clock_ takes the services' clock when one is given, and a SteadyClock otherwise. It times only
// keys that arrive without a driver stamp.
MacroRecordDlg::MacroRecordDlg(HidUsbFilter::FilterListener& listener, MacroLibrary& library,
                               const AssignKeys& assignKeys, MacroRecordDlgServices services, QWidget* parent)
    : ui::HostDialog(QStringLiteral("LAYOUT:macro"), parent),
      filterListener_(listener),
      library_(library),
      assignKeys_(assignKeys),
      services_(services),
      clock_(services.clock ? *services.clock : platform::SteadyClock()),
      groupAdapter_(library),
      stepAdapter_(library) {
    // The monitor is added here and removed in the destructor, so keys reach the dialog for its
    // whole life.
    filterListener_.AddMonitor(this, &MacroRecordDlg::OnKeyEvent);
    // From here on every release reaches this dialog, not the key actions: let
    // go of whatever they hold now, or it would stay pressed.
    if (services_.keyActions) services_.keyActions->StopAndRelease();
}

MacroRecordDlg::~MacroRecordDlg() {
    filterListener_.RemoveMonitor(this, &MacroRecordDlg::OnKeyEvent);
    // The listener is restarted once the dialog stops watching, whatever page the dialog ended on.
    filterListener_.Restart();
}

int32_t MacroRecordDlg::OnKeyEvent(uint8_t usagePage, uint16_t usage, bool pressed, int64_t timeUs) {
    // The usage page goes in the high 16 bits. For example, page 7 with usage 0x04 gives 0x70004.
    // This runs on the listener's thread, so posting moves the work to the UI thread. It returns 1
    // for every key.
    const int32_t code = static_cast<int32_t>((uint32_t{usagePage} << 16) | usage);
    // The driver's stamp, not the time this thread got to it: the delays then
    // do not depend on how busy the machine is.
    QCoreApplication::postEvent(this, new KeyMessage(code, pressed, timeUs));
    return 1;
}

bool MacroRecordDlg::event(QEvent* e) {
    // Only KeyMessage carries a stamp. Posted messages of any other class go on to
    // HostDialog::event.
    if (e->type() == ui::PostedMessage::EventType()) {
        if (auto* key = dynamic_cast<KeyMessage*>(e)) {
            OnKey(static_cast<int32_t>(key->wparam), key->lparam != 0, key->us);
            return true;
        }
    }
    return ui::HostDialog::event(e);
}

// The same message posted by anyone else has no stamp: it is timed on arrival.
void MacroRecordDlg::OnMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == kKeyMessage) OnKey(static_cast<int32_t>(wparam), lparam != 0, clock_.NowUs());
}

void MacroRecordDlg::End(int value) {
    // Later end requests, such as a second button click, are ignored.
    if (ended_) return;  // the first end value is the result
    ended_ = true;
    EndDialog(value);
}

// -1 when the layout has no group list.
int MacroRecordDlg::SelectedGroupRow() const { return groupList_ ? groupList_->GetSel() : -1; }

void MacroRecordDlg::OnLayoutReady() {
    MacroRecordConfig& cfg = library_.Config();
    const AppConfig& config = services_.config ? *services_.config : AppConfig::Instance();

    // 1-2: the lists and their adapters.
    stepList_ = qobject_cast<ui::SMCListView*>(FindChildByName(QStringLiteral("key_info"), "mclistview"));
    if (stepList_) stepList_->SetAdapter(&stepAdapter_);
    groupList_ = qobject_cast<ui::SListView*>(FindChildByName(QStringLiteral("macro_group"), "listview"));
    if (groupList_) {
        groupAdapter_.SetListener(this);
        groupList_->SetAdapter(&groupAdapter_);
        // A stored group outside the library falls back to 0. With an empty library, 0 still names
        // no group.
        if (cfg.group < 0 || cfg.group >= static_cast<int>(library_.Groups().size())) cfg.group = 0;
        groupList_->SetSel(cfg.group, false);
        stepAdapter_.SetCurrentGroup(cfg.group);
    }
    // 3-4.
    lastEventUs_ = -1;
    if (auto* keys = qobject_cast<QLabel*>(FindChildByName(QStringLiteral("text_recording_keys"), "text"))) {
        QStringList names;
        for (const auto& [id, name] : assignKeys_) names << name;
        keys->setText(names.join(u','));
    }
    // 5-6: the delay mode and its switches.
    if (cfg.mode >= 3) {
        // A mode of 3 or more is reset to 0 and saved. A negative mode is left as it is, and then
        // no switch ends up checked.
        cfg.mode = 0;
        library_.Save();
    }
    for (int i = 0; i < 3; ++i) {
        delaySwitches_[i] = qobject_cast<QAbstractButton*>(FindChildById(kDelaySwitchIds[i]));
        if (delaySwitches_[i]) delaySwitches_[i]->setChecked(false);
    }
    if (cfg.mode >= 0 && cfg.mode < 3 && delaySwitches_[cfg.mode]) delaySwitches_[cfg.mode]->setChecked(true);
    // 7-8.
    tabs_ = qobject_cast<STabCtrl2*>(FindChildById(kTabsId, "tabctrl2"));
    delayEdit_ = qobject_cast<QLineEdit*>(FindChildById(kDelayEditId, "edit"));
    repeatEdit_ = qobject_cast<QLineEdit*>(FindChildById(kRepeatEditId, "edit"));
    recordSwitch_ = qobject_cast<SCheckBoxEx*>(FindChildById(kRecordSwitchId, "checkex"));
    singleRecordSwitch_ = qobject_cast<SCheckBoxEx*>(FindChildById(kSingleRecordId, "checkex"));
    singleKeyText_ = qobject_cast<QLabel*>(FindChildById(kSingleKeyId, "text"));
    if (singleKeyText_)
        singleKeyText_->setText(QString::fromUtf8(KeyNameTable::FindKeyName(static_cast<uint32_t>(cfg.skcode)).name));
    // 9-10: the lists from the settings file, names translated.
    mediaList_ = qobject_cast<ui::SComboBox*>(FindChildById(kMediaListId, "combobox"));
    functionList_ = qobject_cast<ui::SComboBox*>(FindChildById(kFunctionListId, "combobox"));
    playModeList_ = qobject_cast<ui::SComboBox*>(FindChildById(kPlayModeId, "combobox"));
    if (mediaList_)
        for (const FunkeyEntry& e : config.funkeys)
            mediaList_->AddItem(ui::TranslatorManager::Tr(QString(), QString::fromStdString(e.name)));
    if (functionList_)
        for (const CombkeyEntry& e : config.combkeys)
            functionList_->AddItem(ui::TranslatorManager::Tr(QString(), QString::fromStdString(e.name)));
    // 9, 11: subscriptions, before anything below changes a widget.
    Subscribe();
    // 12: the page; a change runs the page handling (capture, save).
    if (tabs_) tabs_->SetCurSel(cfg.type);
    // 13-14.
    if (delayEdit_) delayEdit_->setText(QString::number(cfg.delay));
    if (repeatEdit_) repeatEdit_->setText(QString::number(cfg.repeat));
    if (delayEdit_) {
        // Mode 2 shows 0, and modes 0 and 2 lock the edit, the same as OnDelayMode does later.
        if (cfg.mode == 2) delayEdit_->setText(QStringLiteral("0"));
        if (cfg.mode == 0 || cfg.mode == 2) delayEdit_->setEnabled(false);
    }
    // 15.
    if (recordSwitch_) recordSwitch_->setChecked(false);
    // 16: choosing an entry that exists is a selection like the user's (stored,
    // saved). A stored index that names no entry selects nothing: the list
    // shows its first entry by itself, which would make choosing that entry no
    // change at all.
    auto choose = [](ui::SComboBox* list, int index, const std::function<void()>& changed) {
        // A missing list is skipped. An index that names no entry clears the selection, and
        // changed is not called.
        if (!list) return;
        if (index < 0 || index >= list->GetCount()) {
            list->SetCurSel(-1, false);
            return;
        }
        list->SetCurSel(index, false);
        changed();
    };
    choose(playModeList_, cfg.play, [this, &cfg] {
        cfg.play = playModeList_->GetCurSel();
        library_.Save();
    });
    // playValue is taken from the play list's item data, and is 0 when there is no list or no
    // selection.
    cfg.playValue =
        playModeList_ && playModeList_->GetCurSel() >= 0 ? playModeList_->GetItemData(playModeList_->GetCurSel()) : 0;
    choose(functionList_, cfg.function, [this, &cfg] {
        cfg.function = functionList_->GetCurSel();
        library_.Save();
    });
    choose(mediaList_, cfg.media, [this, &cfg] {
        cfg.media = mediaList_->GetCurSel();
        library_.Save();
    });
    // 17-18.
    if (singleRecordSwitch_) singleRecordSwitch_->setChecked(false);
    // On the single-key page, capture is requested only when Restart succeeds.
    if (cfg.type == 1 && filterListener_.Restart()) filterListener_.SendCaptureRequest();
}

void MacroRecordDlg::Subscribe() {
    MacroRecordConfig& cfg = library_.Config();
    // The member pointer picks which config field takes the list's new selection. Only the play
    // list also refreshes playValue, and each change saves.
    auto onSel = [this, &cfg](ui::SComboBox* list, int32_t MacroRecordConfig::*field, bool playValue) {
        if (!list) return;
        ui::Subscribe(list, ui::ev::kSelChanged, [this, &cfg, list, field, playValue](ui::EventArgs&) {
            cfg.*field = list->GetCurSel();
            if (playValue) cfg.playValue = list->GetCurSel() >= 0 ? list->GetItemData(list->GetCurSel()) : 0;
            library_.Save();
            return true;
        });
    };
    onSel(playModeList_, &MacroRecordConfig::play, true);
    onSel(mediaList_, &MacroRecordConfig::media, false);
    onSel(functionList_, &MacroRecordConfig::function, false);

    if (recordSwitch_) {
        // The switch's own handler runs before the dialog's command handler.
        ui::Subscribe(recordSwitch_, ui::ev::kCommand, [this](ui::EventArgs&) {
            if (SelectedGroupRow() < 0) {
                // The dialog's handler, next, stops the reader and says why.
                recordRefused_ = recordSwitch_->isChecked();
                recordSwitch_->setChecked(false);
                ui::SetTrText(recordSwitch_, kContext, QStringLiteral("Start record"));
            } else
                ui::SetTrText(
                    recordSwitch_, kContext,
                    recordSwitch_->isChecked() ? QStringLiteral("Stop record") : QStringLiteral("Start record"));
            return false;
        });
    }
    if (groupList_)
        // A row chosen with the arrow keys is shown like a clicked one.
        ui::Subscribe(groupList_, ui::ev::kSelChanged, [this](ui::EventArgs&) {
            ShowSelectedGroup();
            return false;
        });
    if (delayEdit_)
        ui::Subscribe(delayEdit_, ui::ev::kEditChanged, [this](ui::EventArgs&) {
            OnDelayTextChanged();
            return true;
        });
    if (repeatEdit_)
        ui::Subscribe(repeatEdit_, ui::ev::kEditChanged, [this](ui::EventArgs&) {
            OnRepeatTextChanged();
            return true;
        });
    if (tabs_)
        ui::Subscribe(tabs_, ui::ev::kTabSelChanged, [this](ui::EventArgs& a) {
            OnPageChanged(a.cur);
            return true;
        });

    auto command = [this](const char* name, std::function<void()> action) {
        On(ui::ev::kCommand, QString::fromUtf8(name), [action = std::move(action)](ui::EventArgs&) {
            action();
            return true;
        });
    };
    command("btnRestore", [this] { Restore(); });
    command("btnMin", [this] { Minimize(); });
    command("btnOK", [this] {
        if (ended_) return;  // a late click after the end changes nothing
        const int page = tabs_ ? tabs_->GetCurSel() : -1;
        // The selected group is stored on OK only when keys are being assigned and the page is 0,
        // 1 or 2.
        if (!assignKeys_.empty() && page >= 0 && page <= 2) library_.Config().group = SelectedGroupRow();
        End(kEndOk);
    });
    command("btnDelete", [this] { End(kEndDelete); });
    command("btnCancel", [this] { End(kEndCancel); });
    command("groupAdd", [this] { OnGroupAdd(); });
    command("groupDel", [this] { OnGroupDelete(); });
    command("groupExport", [this] { OnExport(); });
    command("groupImport", [this] { OnImport(); });
    // step points at a string literal, so copying the pointer into the handler stays valid.
    for (const char* step : {"item_up", "item_down", "item_delete", "item_clear"})
        command(step, [this, step] { OnStepCommand(QString::fromUtf8(step)); });
    command("chk_macro_record", [this] { OnRecordClicked(); });
    for (int i = 0; i < 3; ++i)
        On(ui::ev::kCommand, kDelaySwitchIds[i], [this, i](ui::EventArgs&) {
            OnDelayMode(i);
            return true;
        });
}

void MacroRecordDlg::OnPageChanged(int page) {
    // Page 1 restarts the listener and asks for capture on every visit. Any other page stops it.
    // Back on page 0, capture resumes only if recording had it running. The page is then stored
    // and saved.
    if (page == 1) {
        filterListener_.Restart();
        filterListener_.SendCaptureRequest();
    } else {
        filterListener_.Stop();
        if (page == 0 && captureRunning_) {
            // A failed Restart leaves captureRunning_ false, so a later return to page 0 does not
            // try again.
            captureRunning_ = filterListener_.Restart();
            if (captureRunning_) filterListener_.SendCaptureRequest();
        }
    }
    library_.Config().type = page;
    library_.Save();
}

void MacroRecordDlg::OnRecordClicked() {
    if (!recordSwitch_) return;
    // config.recording follows the switch, including when the switch was turned off because no
    // group was selected.
    library_.Config().recording = recordSwitch_->isChecked() ? 1 : 0;
    if (recordSwitch_->isChecked()) {
        // The steps go into the group the list shows selected, and the step
        // list shows that group from now on.
        ShowSelectedGroup();
        captureRunning_ = filterListener_.Restart();
        if (captureRunning_) filterListener_.SendCaptureRequest();
    } else {
        filterListener_.Stop();
        captureRunning_ = false;
    }
    if (recordRefused_) {
        recordRefused_ = false;
        // The wording depends on whether any group exists at all.
        Warn(library_.Groups().empty() ? Tr("Add a macro group with New, then start recording.")
                                       : Tr("Select the macro group to record into, then start recording."));
    }
}

void MacroRecordDlg::StopRecording() {
    if (!recordSwitch_) return;
    recordSwitch_->setChecked(false);
    ui::SetTrText(recordSwitch_, kContext, QStringLiteral("Start record"));
    // This takes the same path as a click with the switch off: the listener stops, capture is
    // marked off and recording 0 is stored.
    OnRecordClicked();
}

void MacroRecordDlg::ShowSelectedGroup() {
    const int row = SelectedGroupRow();
    // The step list is changed only when the row differs. The stored group is written only once
    // the group list has its adapter.
    if (row != stepAdapter_.CurrentGroupIndex()) stepAdapter_.SetCurrentGroup(row);
    if (groupList_ && groupList_->GetAdapter()) library_.Config().group = row;
}

void MacroRecordDlg::OnDelayMode(int mode) {
    MacroRecordConfig& cfg = library_.Config();
    cfg.mode = mode;
    if (delayEdit_) {
        // Mode 1 unlocks the edit and shows the stored delay again. Mode 2 shows 0. Modes 0 and 2
        // lock the edit.
        if (mode == 1) {
            delayEdit_->setEnabled(true);
            delayEdit_->setText(QString::number(cfg.delay));
        } else {
            if (mode == 2) delayEdit_->setText(QStringLiteral("0"));
            delayEdit_->setEnabled(false);
        }
    }
    library_.Save();
}

void MacroRecordDlg::OnDelayTextChanged() {
    MacroRecordConfig& cfg = library_.Config();
    // Outside mode 1 the text is ignored, so the 0 that mode 2 writes into the edit does not
    // overwrite the stored delay.
    if (cfg.mode != 1 || !delayEdit_) return;
    cfg.delay = LenientNumber::SignedDecimal(delayEdit_->text().toUtf8().constData());
    library_.Save();
}

void MacroRecordDlg::OnRepeatTextChanged() {
    if (!repeatEdit_) return;
    library_.Config().repeat = LenientNumber::SignedDecimal(repeatEdit_->text().toUtf8().constData());
    library_.Save();
}

void MacroRecordDlg::OnKey(int32_t code, bool pressed, int64_t timeUs) {
    const std::string name = KeyNameTable::FindKeyName(static_cast<uint32_t>(code)).name;
    const int page = tabs_ ? tabs_->GetCurSel() : -1;
    // Page 1 takes presses only and stores the last key pressed. Page 0 records only while the
    // switch is on. Other pages drop the key.
    if (page == 1) {
        if (!pressed) return;
        library_.Config().skcode = code;
        if (singleKeyText_) singleKeyText_->setText(QString::fromStdString(name));
    } else if (page == 0 && recordSwitch_ && recordSwitch_->isChecked()) {
        Record(code, pressed, name, timeUs);
    }
}

void MacroRecordDlg::Record(int32_t code, bool pressed, const std::string& name, int64_t timeUs) {
    const MacroRecordConfig& cfg = library_.Config();
    ShowSelectedGroup();  // the list's selection may have moved by the keyboard
    MacroGroup* group = stepAdapter_.CurrentGroup();
    const size_t n = group ? group->steps.size() : 0;
    // An empty group drops a release, for example that of a key already held when recording began.
    if (!pressed && n == 0) return;  // a macro never starts with a release
    if (group && code != 0 && !library_.HasRoomFor(0, 1)) {
        // Full: nothing more is recorded, and the user is told so once (events
        // still queued find the switch off).
        StopRecording();
        Warn(Tr("The macros hold %1 steps, as many as they can. Recording has stopped.").arg(MacroLibrary::kMaxSteps));
        return;
    }

    // The delay of the step before this event. In real time it is measured from
    // the stamps; before the first event of this dialog there is nothing to
    // measure from, and the step keeps the delay it had.
    bool measured = true;
    int32_t delay = 0;
    // Mode 0 measures between stamps. For example, a last stamp of 1,000,000 µs and this stamp of
    // 1,012,600 µs give 12.6 ms, rounded to 13. Mode 1 uses the configured delay, and any other
    // mode gives 0.
    if (cfg.mode == 0) {
        measured = lastEventUs_ >= 0;
        if (measured) delay = static_cast<int32_t>(std::llround(double(timeUs - lastEventUs_) / 1000.0));
    } else if (cfg.mode == 1) {
        delay = cfg.delay;
    }
    // The delay goes on the previous step, so a step's delay is the time until the next event. The
    // step appended now gets its delay only when the next event arrives.
    if (n >= 1 && measured) group->steps[n - 1].delay = delay;

    const size_t before = n;
    stepAdapter_.AppendStep(code, pressed ? 1 : 0, 0, name);
    const bool appended = stepAdapter_.CurrentGroup() && stepAdapter_.CurrentGroup()->steps.size() > before;
    // Releases scroll the step list to its end.
    if (!pressed && stepList_) stepList_->SetScrollPos(1000000);
    if (!appended) stepAdapter_.NotifyDataSetChanged();  // AppendStep refreshed otherwise
    // The stamp is kept even when nothing was appended. A full library returns earlier and does
    // not update it.
    lastEventUs_ = timeUs;
}

void MacroRecordDlg::OnMacroGroupClicked(int32_t row, const std::string&) {
    if (groupList_ && groupList_->GetAdapter() && stepList_ && stepList_->GetAdapter())
        stepAdapter_.SetCurrentGroup(row < 0 ? library_.Config().group : row);
    if (groupList_ && groupList_->GetAdapter()) library_.Config().group = SelectedGroupRow();
}

void MacroRecordDlg::OnGroupAdd() {
    MacroRecordConfig& cfg = library_.Config();
    if (!library_.HasRoomFor(1, 0)) {
        Warn(Tr("The macros hold %1 groups, as many as they can. Delete a group to add another.")
                 .arg(MacroLibrary::kMaxGroups));
        return;
    }
    const bool first = library_.Groups().empty();
    library_.AddGroup();
    groupAdapter_.NotifyDataSetChanged();
    // With no group chosen, row 0 is chosen; the first group of an empty
    // library is chosen too. The step list shows the chosen group, so that
    // what it shows selected is where recording goes.
    if ((cfg.group < 0 || first) && SelectedGroupRow() < 0 && !library_.Groups().empty()) {
        cfg.group = 0;
        if (groupList_) groupList_->SetSel(0, false);
        ShowSelectedGroup();
    }
}

void MacroRecordDlg::OnGroupDelete() {
    const int row = SelectedGroupRow();
    if (row >= 0) library_.DeleteGroup(row);
    groupAdapter_.NotifyDataSetChanged();
    // After a delete the stored group follows the list's selection, and is -1 when nothing is
    // selected.
    library_.Config().group = SelectedGroupRow();
    // The group that took the deleted one's place, or none.
    stepAdapter_.SetCurrentGroup(library_.Config().group);
}

void MacroRecordDlg::OnStepCommand(const QString& name) {
    const int s = stepList_ ? stepList_->GetSel() : -1;
    if (name == u"item_up") {
        // A moved step stays selected at its new row. Each command also stores the selected group
        // row again.
        if (s > 0 && stepAdapter_.MoveStepUp(s)) {
            stepList_->SetSel(s - 1, false);
            library_.Config().group = SelectedGroupRow();
        }
    } else if (name == u"item_down") {
        if (s < stepAdapter_.GetCount() && stepAdapter_.MoveStepDown(s)) {
            stepList_->SetSel(s + 1, false);
            library_.Config().group = SelectedGroupRow();
        }
    } else if (name == u"item_delete") {
        stepAdapter_.DeleteStep(s);
        library_.Config().group = SelectedGroupRow();
    } else if (name == u"item_clear") {
        stepAdapter_.ClearSteps();
        library_.Config().group = SelectedGroupRow();
    }
}

void MacroRecordDlg::Warn(const QString& text) { ui::MessageBox(this, text, Tr("Warning"), ui::MB_OK); }

void MacroRecordDlg::OnExport() {
    // No selected group gives a warning. A cancelled file dialog gives nothing.
    const MacroGroup* group = library_.GetGroup(SelectedGroupRow());
    if (!group) {
        Warn(Tr("Select the macro group to export."));
        return;
    }
    const QString path = ChooseFile(this, true, FileNameFor(group->name));
    if (path.isEmpty()) return;
    if (!MacroGroupFile::Write(*group, path.toStdString())) Warn(Tr("The file could not be written."));
}

void MacroRecordDlg::OnImport() {
    const QString path = ChooseFile(this, false, QString());
    if (path.isEmpty()) return;
    using Status = MacroGroupFile::Status;
    const MacroGroupFile::Result r = MacroGroupFile::Import(library_, path.toStdString());
    // Only kOk refreshes the group list. Every other status gives a warning that nothing was
    // imported.
    switch (r.status) {
    case Status::kOk:
        groupAdapter_.NotifyDataSetChanged();
        return;
    case Status::kUnreadable:
        Warn(Tr("The file could not be read. Nothing was imported."));
        return;
    case Status::kTooLarge:
        Warn(Tr("The file is too large to be a macro file. Nothing was imported."));
        return;
    case Status::kOverLimit:
        Warn(Tr("With this file the macros would hold more than %1 groups or %2 steps. Nothing was imported.")
                 .arg(MacroLibrary::kMaxGroups)
                 .arg(MacroLibrary::kMaxSteps));
        return;
    case Status::kNotXml:
        Warn(Tr("The file is not a macro file (it is not XML). Nothing was imported."));
        return;
    case Status::kNoGroup:
        Warn(Tr("The file holds no macro group. Nothing was imported."));
        return;
    case Status::kBadStep:
        // badStep and badGroup count from 0 and are shown counting from 1.
        Warn(Tr("Step %1 of group %2 in the file has no valid key. Nothing was imported.")
                 .arg(r.badStep + 1)
                 .arg(r.badGroup + 1));
        return;
    case Status::kNotSaved:
        Warn(Tr("The macros could not be saved. Nothing was imported."));
        return;
    }
}
