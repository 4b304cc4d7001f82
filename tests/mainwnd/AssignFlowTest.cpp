// The assignment flow on the emulated keyboard: a click on the picture opens
// the dialog, the user chooses there (with keys pressed on the emulated
// keyboard), and after OK, Cancel or Delete the key does - or no longer does -
// its new job on the virtual keyboard; record.xml and macro.xml say the same.
#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "MainWindowFixture.h"
#include "app/SimDemo.h"
#include "assigndlg/MacroRecordDlg.h"
#include "platform/sim/ui/SimKeyboardPanel.h"
#include "platform/sim/ui/SimWindow.h"
#include "ui/SComboBox.h"
#include "ui/SListView.h"
#include "widgets/CoordButtonImage.h"
#include "widgets/STabCtrl2.h"

namespace {

// The two media keys are cmb_media_keys entries 0 and 1 (Calculator is consumer code 0192), and
// Copy is cmb_function_keys entry 0. Copy lists its usages in decimal with delays: 458976 is
// 0x700E0 and 458758 is 0x70006. record.xml writes them with delays 0+1 and 10+1.
constexpr const char* kConfig =
    "<funkey><k name=\"Play Pause\" code=\"C00CD\"/><k name=\"Calculator\" code=\"C0192\"/></funkey>"
    "<combkey><k name=\"Copy\" code=\"458976:0,458758:10\"/></combkey>";

// Key C is assigned to type D before the window starts.
constexpr const char* kRecordC =
    "<?xml version=\"1.0\"?>\n"
    "<record code=\"70006\" play=\"1\" type=\"1\" repeat=\"1\" name=\"C\" group=\"D\">\n"
    "\t<item code=\"70007\" state=\"0\" delay=\"0\" name=\"\" />\n"
    "</record>\n";

// Loads the function-key config on top of the main-window fixture. The config is reset on both
// ends so no test sees another's, and the demo is dropped before the base class tears the window
// down.
class AssignFlow : public mwtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        AppConfig::Instance().ResetForTest();
        AppConfig::Instance().LoadFromBuffer(kConfig);
    }
    void TearDown() override {
        demo.reset();
        MainWindowTest::TearDown();
        AppConfig::Instance().ResetForTest();
    }

    // The demo's emulator window beside the main window, as the application places it.
    platform::sim::ui::SimWindow* ShowEmulator() {
        // Returns nullptr when the platform offers no demo or its window never becomes exposed.
        // The window is looked up among the top-level widgets, because Create returns the demo and
        // not its window.
        demo = SimDemo::Create(*plat);
        if (!demo) return nullptr;
        demo->PlaceBeside(dlg.get());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<platform::sim::ui::SimWindow*>(w))
                return QTest::qWaitForWindowExposed(e) ? e : nullptr;
        return nullptr;
    }
    // Presses (or lets go of) a key of the emulator's on-screen keyboard with the
    // mouse, through the window system, where modal windows block input.
    static void EmulatorKey(platform::sim::ui::SimWindow* emulator, uint16_t usage, bool down) {
        // Looked up by page 0x07 and usage, the same pair Keys().Tap and IsDown take.
        QPushButton* key = emulator->Keyboard()->Button(0x07, usage);
        ASSERT_NE(key, nullptr);
        // Mapped into emulator coordinates, because the events go to the emulator's window handle
        // and not to the button.
        const QPoint at = key->mapTo(emulator, key->rect().center());
        if (down)
            QTest::mousePress(emulator->windowHandle(), Qt::LeftButton, {}, at);
        else
            QTest::mouseRelease(emulator->windowHandle(), Qt::LeftButton, {}, at);
    }

    // Clicks picture key keyId as the mouse does, runs `inside` once the dialog
    // is up (it must end the dialog) and returns the dialog's end value.
    int Assign(int keyId, const std::function<void(MacroRecordDlg&)>& inside) {
        // -100 means the dialog never reported an end. The dialog runs its own event loop inside
        // ClickKey, so inside is reached through a 5 ms timer that waits for the dialog to be
        // visible. ran keeps it to a single call.
        int end = -100;
        dlg->onAssignmentDone = [&](int v) { end = v; };
        bool ran = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            MacroRecordDlg* d = dlg->AssignmentDialog();
            if (ran || !d || !d->isVisible()) return;
            ran = true;
            poll.stop();
            inside(*d);
        });
        poll.start(5);
        ClickKey(keyId);
        return end;
    }

    void ClickKey(int keyId) {
        CoordButtonImage* picture = dlg->KeyboardPicture();
        CoordButton key;
        ASSERT_TRUE(picture->GetKeyInfo(keyId, &key));
        const QPointF at = QRectF(key.Rect()).center();
        // Sent straight to the picture with sendEvent. Left is the held button on the press and
        // none on the release, as a real click reports them.
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, at, picture->mapToGlobal(at), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(picture, &e);
        }
    }

    static void Click(MacroRecordDlg& d, const char* name) {
        // Does nothing when no child has that name or it is not a button.
        if (auto* b = qobject_cast<QAbstractButton*>(d.FindChildByName(QString::fromLatin1(name)))) b->click();
    }
    static void Page(MacroRecordDlg& d, int page) {
        qobject_cast<STabCtrl2*>(d.FindChildByName(QStringLiteral("tab_macro_mode_selection")))->SetCurSel(page);
    }
    static ui::SComboBox* Combo(MacroRecordDlg& d, const char* name) {
        return qobject_cast<ui::SComboBox*>(d.FindChildByName(QString::fromLatin1(name)));
    }

    // Waits until the listener's reader has handed on every key the filter
    // queued and asks for the next one: what those keys did on its thread is
    // done by then.
    bool KeysHandedOn() {
        auto& filter = sim->FunctionKeys().Filter();
        return mwtest::WaitFor([&] { return filter.QueuedEvents() == 0 && filter.PendingKeyRequests() >= 1; });
    }
    // The newest keys the filter let through to the system.
    std::vector<platform::FilterEngine::Transition> LastPassedThrough(size_t n) {
        const auto all = sim->FunctionKeys().Filter().PassedThrough();
        // Copies the last n transitions, or all of them when there are fewer than n.
        return std::vector(all.end() - std::ptrdiff_t(std::min(n, all.size())), all.end());
    }

    bool Holds(uint8_t usage) {
        const auto keys = Virtual().PressedKeys();
        return std::find(keys.begin(), keys.end(), usage) != keys.end();
    }
    std::string Record() { return mwtest::ReadFile(Path("record.xml")); }
    std::unique_ptr<SimDemo> demo;
    // GetKeyInfo's result is ignored, so an id not on the picture yields a default CoordButton.
    CoordButton PictureKey(int id) {
        CoordButton key;
        dlg->KeyboardPicture()->GetKeyInfo(id, &key);
        return key;
    }
};

TEST_F(AssignFlow, SingleKeyMediaKeyAndFunction) {
    ASSERT_TRUE(Start());
    // The whole dialog is rendered before any assignment so that key A's pixels can be compared
    // later.
    QImage before(dlg->size(), QImage::Format_ARGB32_Premultiplied);
    dlg->render(&before);
    Virtual().ClearReports();

    // A types B: captured from the keyboard on the single-key page.
    EXPECT_EQ(
        Assign(4,
               [&](MacroRecordDlg& d) {
                   Page(d, 1);
                   // On the single-key page the tap of B is captured as 0x70005 instead of being
                   // typed, so the virtual keyboard gets no report.
                   Keys().Tap(7, 5);
                   EXPECT_TRUE(mwtest::WaitFor([] { return MacroLibrary::Instance().Config().skcode == 0x70005; }));
                   EXPECT_EQ(Virtual().ReportCount(), 0u);
                   Click(d, "btnOK");
               }),
        1);
    // play 1 and type 1 make a single key, with one item for B that has no delay.
    EXPECT_EQ(Record(),
              "<?xml version=\"1.0\"?>\n"
              "<record code=\"70004\" play=\"1\" type=\"1\" repeat=\"1\" name=\"A\" group=\"B\">\n"
              "\t<item code=\"70005\" state=\"0\" delay=\"0\" name=\"\" />\n"
              "</record>\n");
    EXPECT_EQ(PictureKey(4).label, "A : B");
    EXPECT_EQ(PictureKey(4).checked, 1u);
    EXPECT_TRUE(dlg->AssignKeys().empty());
    Keys().Press(7, 4);
    // Holding A now holds B on the virtual keyboard until A is released.
    EXPECT_TRUE(mwtest::WaitFor([&] { return Holds(5); }));
    Keys().Release(7, 4);
    EXPECT_TRUE(mwtest::WaitFor([&] { return !Virtual().AnyPressed(); }));

    // Escape plays Calculator, chosen on the media page.
    EXPECT_EQ(Assign(0x29,
                     [&](MacroRecordDlg& d) {
                         Page(d, 2);
                         Combo(d, "cmb_media_keys")->SetCurSel(1);
                         Click(d, "btnOK");
                     }),
              1);
    Keys().Press(7, 0x29);
    // 0x0192 is Calculator, media entry 1 in kConfig.
    EXPECT_TRUE(mwtest::WaitFor([&] { return Virtual().Consumer() == 0x0192; }));
    Keys().Release(7, 0x29);
    EXPECT_TRUE(mwtest::WaitFor([&] { return Virtual().Consumer() == 0; }));

    // Tab plays the combination: downs in order a millisecond longer, then ups.
    EXPECT_EQ(Assign(0x2B,
                     [&](MacroRecordDlg& d) {
                         Page(d, 3);
                         Combo(d, "cmb_function_keys")->SetCurSel(0);
                         Click(d, "btnOK");
                     }),
              1);
    const std::string record = Record();
    EXPECT_NE(record.find("<record code=\"7002b\" play=\"2\" type=\"3\" repeat=\"1\" name=\"Tab\" group=\"Copy\">\n"
                          "\t<item code=\"700e0\" state=\"1\" delay=\"1\" name=\"\" />\n"
                          "\t<item code=\"70006\" state=\"1\" delay=\"11\" name=\"\" />\n"
                          "\t<item code=\"700e0\" state=\"0\" delay=\"0\" name=\"\" />\n"
                          "\t<item code=\"70006\" state=\"0\" delay=\"10\" name=\"\" />\n"),
              std::string::npos)
        << record;
    Virtual().ClearReports();
    Keys().Tap(7, 0x2B);
    // Waits for at least five reports with every key released again.
    EXPECT_TRUE(mwtest::WaitFor([&] { return Virtual().ReportCount() >= 5 && !Virtual().AnyPressed(); }));
    std::string seen;
    for (const auto& r : Virtual().Reports()) seen += r.Describe() + "\n";
    // 30 characters cover exactly the first four reports: 7 + 10 + 7 + 6.
    EXPECT_EQ(seen.substr(0, 30), "kbd e0\nkbd 06 e0\nkbd 06\nkbd -\n") << seen;

    // The picture shows the three labelled keys.
    EXPECT_EQ(PictureKey(0x29).label, "Escape : Calculator");
    EXPECT_EQ(PictureKey(0x2B).label, "Tab : Copy");
    QImage after(dlg->size(), QImage::Format_ARGB32_Premultiplied);
    dlg->render(&after);
    // Key A's rectangle is moved from picture to dialog coordinates, because both images show the
    // whole dialog.
    const QRect a = PictureKey(4).Rect().translated(dlg->KeyboardPicture()->mapTo(dlg.get(), QPoint()));
    int changed = 0;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) changed += before.pixel(x, y) != after.pixel(x, y);
    // More than a tenth of the key's pixels must differ.
    EXPECT_GT(changed, a.width() * a.height() / 10) << "key A looks assigned";
    EXPECT_TRUE(SaveShot(QStringLiteral("mainwnd_assigned_keys.png")));
}

TEST_F(AssignFlow, RecordedMacroPlaysInEachModeAndReplacesInPlace) {
    files.push_back({QStringLiteral("record.xml"), kRecordC});
    ASSERT_TRUE(Start());
    const struct {
        int entry;  // play mode list entry
        int play;   // its value
        const char* stop;
    } modes[] = {
        {0, 2, "ends by itself"}, {1, 3, "release"}, {2, 4, "second press"}, {3, 5, "other key"}, {4, 6, "any key"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.stop);
        EXPECT_EQ(Assign(4,
                         [&](MacroRecordDlg& d) {
                             // The group is created and B recorded only on the first pass; later
                             // passes reuse Group 0 and change only the mode and the repeat count.
                             if (MacroLibrary::Instance().Groups().empty()) {
                                 Click(d, "groupAdd");
                                 auto* groups = qobject_cast<ui::SListView*>(d.FindChildByName("macro_group"));
                                 QMouseEvent e(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                                               Qt::LeftButton, Qt::NoModifier);
                                 QApplication::sendEvent(groups->GetRow(0), &e);
                                 Click(d, "chk_macro_record");
                                 // One tap of B records two steps, its press and its release.
                                 Keys().Tap(7, 5);
                                 EXPECT_TRUE(mwtest::WaitFor(
                                     [] { return MacroLibrary::Instance().Groups()[0].steps.size() == 2; }));
                                 Click(d, "chk_macro_record");
                             }
                             Combo(d, "macro_play_mode")->SetCurSel(m.entry);
                             qobject_cast<QLineEdit*>(d.FindChildByName("edit_macro_repeat_times"))->setText("2");
                             Click(d, "btnOK");
                         }),
                  1);
        const std::string record = Record();
        // rfind at position 0 checks that record.xml still begins with C's record, unchanged.
        EXPECT_EQ(record.rfind(kRecordC, 0), 0u) << "C stays first: " << record;
        // Equal first and last positions mean A's record appears only once.
        EXPECT_EQ(record.find("code=\"70004\""), record.rfind("code=\"70004\"")) << "A replaced, not added";
        // type 0 is a recorded macro, and repeat 2 is the count typed into the dialog.
        EXPECT_NE(record.find("<record code=\"70004\" play=\"" + std::to_string(m.play) +
                              "\" type=\"0\" repeat=\"2\" name=\"A\" group=\"Group 0\">"),
                  std::string::npos)
            << record;

        Virtual().ClearReports();
        Keys().Press(7, 4);
        // Four reports are B pressed and released on each of the two passes.
        EXPECT_TRUE(mwtest::WaitFor([&] { return Virtual().ReportCount() >= 4; })) << "B typed";
        // Mode 2 ends by itself and mode 3 ends on the release. Modes 4 and 6 end on a further
        // press of A, and mode 5 ends on a press of C.
        switch (m.play) {
        case 2:
            Keys().Release(7, 4);
            break;
        case 3:
            Keys().Release(7, 4);
            break;
        case 4:
        case 6:
            Keys().Release(7, 4);
            Keys().Tap(7, 4);
            break;
        case 5:
            Keys().Release(7, 4);
            Keys().Tap(7, 6);
            break;
        }
        // Playback marks its end before it sends the closing release.
        EXPECT_TRUE(mwtest::WaitFor([&] {
            return dlg->KeyActions().PlayState().code == 0 && !Virtual().AnyPressed() &&
                   (m.play != 2 || Virtual().ReportCount() >= 5);
        })) << "stopped";
        // Only mode 2 plays to its own end, so only its report sequence is fixed.
        if (m.play == 2) {
            std::string seen;
            for (const auto& r : Virtual().Reports()) seen += r.Describe() + "\n";
            EXPECT_EQ(seen, "kbd 05\nkbd -\nkbd 05\nkbd -\nkbd -\n") << "two passes, then the release";
        }
        if (m.play == 5) {
            std::string seen;
            for (const auto& r : Virtual().Reports()) seen += r.Describe() + "\n";
            // C is assigned to type D (70007), so a 07 in the reports would mean the stopping
            // press also played C's own assignment.
            EXPECT_EQ(seen.find("07"), std::string::npos) << "the stopping key does nothing else: " << seen;
        }
    }
}

TEST_F(AssignFlow, TheEmulatorKeyboardRecordsAMacroWhileTheDialogKeepsTheMainWindowWaiting) {
    ASSERT_TRUE(Start());
    platform::sim::ui::SimWindow* emulator = ShowEmulator();
    ASSERT_NE(emulator, nullptr);
    // Presses that reach the keyboard picture.
    int picturePresses = 0;
    // Counts presses that reach the picture without consuming them.
    struct PressCounter : QObject {
        int* n;
        explicit PressCounter(int* n) : n(n) {}
        bool eventFilter(QObject*, QEvent* e) override {
            *n += e->type() == QEvent::MouseButtonPress;
            return false;
        }
    } counter(&picturePresses);
    dlg->KeyboardPicture()->installEventFilter(&counter);
    // Through the window system, where modal windows block input; let go off the
    // key so that the press opens nothing.
    const QPoint keyB = dlg->KeyboardPicture()->mapTo(dlg.get(), PictureKey(5).Rect().center());
    auto pressKeyB = [&] {
        picturePresses = 0;
        QTest::mousePress(dlg->windowHandle(), Qt::LeftButton, {}, keyB);
        QTest::mouseRelease(dlg->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
    };
    pressKeyB();
    // Before any dialog is open, the press reaches the picture.
    ASSERT_EQ(picturePresses, 1);

    EXPECT_EQ(
        Assign(4,
               [&](MacroRecordDlg& d) {
                   Click(d, "groupAdd");
                   auto* groups = qobject_cast<ui::SListView*>(d.FindChildByName("macro_group"));
                   QMouseEvent e(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                                 Qt::NoModifier);
                   QApplication::sendEvent(groups->GetRow(0), &e);
                   Click(d, "chk_macro_record");
                   // B and then C, each pressed and released through the emulator's on-screen
                   // buttons: four steps in all.
                   for (uint16_t usage : {0x05, 0x06}) {
                       EmulatorKey(emulator, usage, true);
                       EmulatorKey(emulator, usage, false);
                   }
                   EXPECT_TRUE(mwtest::WaitFor([] { return MacroLibrary::Instance().Groups()[0].steps.size() == 4; }))
                       << "the emulator's clicks reached the dialog";
                   Click(d, "chk_macro_record");
                   // The main window stays blocked meanwhile.
                   pressKeyB();
                   EXPECT_EQ(picturePresses, 0);
                   Click(d, "btnOK");
               }),
        1);
    const std::string record = Record();
    // Without other choices a recorded macro gets play 2 and repeat 1.
    size_t at = record.find("<record code=\"70004\" play=\"2\" type=\"0\" repeat=\"1\" name=\"A\" group=\"Group 0\">");
    ASSERT_NE(at, std::string::npos) << record;
    for (const char* step : {"code=\"70005\" state=\"1\"", "code=\"70005\" state=\"0\"", "code=\"70006\" state=\"1\"",
                             "code=\"70006\" state=\"0\""}) {
        // Each search starts at the previous match, so the four steps must appear in this order.
        at = record.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << " in order: " << record;
    }
}

TEST_F(AssignFlow, TheEmulatorKeyboardStaysUsableWhileTheRestoreQuestionIsAsked) {
    ASSERT_TRUE(Start());
    platform::sim::ui::SimWindow* emulator = ShowEmulator();
    ASSERT_NE(emulator, nullptr);
    // Without the hook, RestoreFactory shows a real modal box.
    ui::SetMessageBoxHook(nullptr);  // the real box
    bool asked = false;
    bool pressed = false;
    // A zero-delay timer fires from the event loop the question box runs, so it finds the box as
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<ui::HostDialog*>(QApplication::activeModalWidget());
        asked = box != nullptr;
        EmulatorKey(emulator, 0x04, true);
        pressed = Keys().IsDown(0x07, 0x04);
        EmulatorKey(emulator, 0x04, false);
        // Cancelling ends the question, so RestoreFactory can return.
        if (box) box->EndDialog(ui::IDCANCEL);
    });
    dlg->RestoreFactory();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(pressed) << "the emulator's key went down while the question was open";
    EXPECT_FALSE(Keys().IsDown(0x07, 0x04));
    EXPECT_FALSE(dlg->FactoryResetPending()) << "cancelled";
}

TEST_F(AssignFlow, TheEmulatorKeyboardStaysUsableWhileTheDialogAsksForAFile) {
    ASSERT_TRUE(Start());
    platform::sim::ui::SimWindow* emulator = ShowEmulator();
    ASSERT_NE(emulator, nullptr);
    bool asked = false;
    bool pressed = false;
    EXPECT_EQ(Assign(4,
                     [&](MacroRecordDlg& d) {
                         Click(d, "groupAdd");
                         auto* groups = qobject_cast<ui::SListView*>(d.FindChildByName("macro_group"));
                         QMouseEvent e(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                                       Qt::LeftButton, Qt::NoModifier);
                         QApplication::sendEvent(groups->GetRow(0), &e);
                         // Queued before groupExport so that it runs inside the file dialog's
                         // loop. Any active modal dialog other than d is taken to be the file
                         // dialog.
                         QTimer::singleShot(0, [&] {
                             auto* files = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                             asked = files && files != &d;
                             EmulatorKey(emulator, 0x04, true);
                             pressed = Keys().IsDown(0x07, 0x04);
                             EmulatorKey(emulator, 0x04, false);
                             if (asked) files->reject();
                         });
                         Click(d, "groupExport");
                         Click(d, "btnCancel");
                     }),
              2);
    EXPECT_TRUE(asked) << "a file dialog came up";
    EXPECT_TRUE(pressed) << "the emulator's key went down while it was open";
}

TEST_F(AssignFlow, AnAssignmentTheTableRefusesIsNotShownAndTheUserIsTold) {
    // Key C holds 19 998 steps and key A types D: one step short of the limit.
    QByteArray record =
        "<?xml version=\"1.0\"?>\n<record code=\"70006\" play=\"2\" type=\"0\" repeat=\"1\" "
        "name=\"C\" group=\"Long\">\n";
    // Steps alternate between the press and release of B. With A's one step the table holds 19 999
    // of its 20 000.
    for (int i = 0; i < 19998; ++i)
        record += "\t<item code=\"70005\" state=\"" + QByteArray::number(i % 2) + "\" delay=\"1\" name=\"\" />\n";
    record +=
        "</record>\n<record code=\"70004\" play=\"1\" type=\"1\" repeat=\"1\" name=\"A\" group=\"D\">\n"
        "\t<item code=\"70007\" state=\"0\" delay=\"0\" name=\"\" />\n</record>\n";
    files.push_back({QStringLiteral("record.xml"), record});
    ASSERT_TRUE(Start());
    // Both of the loaded records are in the table: C and A.
    ASSERT_EQ(KeyAssignmentTable::Instance().Snapshot()->size(), 2u);
    const std::string before = Record();

    // The combination has four steps: too many for A (replacing its one) and for
    // Escape (a new key). Each keeps what the table holds, and a warning says so.
    const struct {
        int key;
        const char* label;
        bool checked;
    } cases[] = {{4, "A : D", true}, {0x29, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Cleared so that each case counts only its own warning.
        boxes.clear();
        EXPECT_EQ(Assign(c.key,
                         [&](MacroRecordDlg& d) {
                             Page(d, 3);
                             Combo(d, "cmb_function_keys")->SetCurSel(0);
                             Click(d, "btnOK");
                         }),
                  1);
        // record.xml stays byte for byte as it was.
        EXPECT_EQ(Record(), before);
        EXPECT_EQ(PictureKey(c.key).label, c.label);
        EXPECT_EQ(PictureKey(c.key).checked, c.checked ? 1u : 0u);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Warning");
        // The warning is owned by the main window, not by the assignment dialog.
        EXPECT_EQ(boxes[0].owner, dlg.get());
        EXPECT_NE(boxes[0].text.indexOf(QStringLiteral("20000")), -1) << boxes[0].text.toStdString();
    }
    // A one-step key still fits, and no warning comes with it.
    boxes.clear();
    // Play Pause is a single step: 19 999 + 1 reaches exactly 20 000.
    EXPECT_EQ(Assign(0x29,
                     [&](MacroRecordDlg& d) {
                         Page(d, 2);
                         Combo(d, "cmb_media_keys")->SetCurSel(0);
                         Click(d, "btnOK");
                     }),
              1);
    EXPECT_EQ(PictureKey(0x29).label, "Escape : Play Pause");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AssignFlow, CancelKeepsSettingsAndDeleteRemovesTheKey) {
    files.push_back({QStringLiteral("record.xml"), kRecordC});
    ASSERT_TRUE(Start());
    EXPECT_EQ(PictureKey(6).label, "C : D");
    Virtual().ClearReports();

    EXPECT_EQ(Assign(6,
                     [&](MacroRecordDlg& d) {
                         // While the dialog is open, the assigned key does not fire.
                         Keys().Tap(7, 6);
                         // Waits until the filter has handed the tap on, so a report would already
                         // be there had the key fired.
                         EXPECT_TRUE(KeysHandedOn());
                         EXPECT_EQ(Virtual().ReportCount(), 0u);
                         // The repeat count 9 is edited and then cancelled: record.xml keeps C as
                         // it was, while macro.xml keeps the edited value.
                         qobject_cast<QLineEdit*>(d.FindChildByName("edit_macro_repeat_times"))->setText("9");
                         Click(d, "btnCancel");
                     }),
              2);
    EXPECT_EQ(Record(), kRecordC);
    EXPECT_NE(mwtest::ReadFile(Path("macro.xml")).find("repeat=\"9\""), std::string::npos);

    // Delete removes C's record, and record.xml is left holding only the XML header.
    EXPECT_EQ(Assign(6, [&](MacroRecordDlg& d) { Click(d, "btnDelete"); }), CMainDlg::kDeleteEndValue);
    EXPECT_EQ(Record(), "<?xml version=\"1.0\"?>\n");
    EXPECT_EQ(PictureKey(6).label, "");
    EXPECT_EQ(PictureKey(6).checked, 0u);
    Keys().Tap(7, 6);  // C is an ordinary key again: the system gets it
    // The filter passed both the press and the release of C to the system.
    EXPECT_EQ(LastPassedThrough(2), (std::vector<platform::FilterEngine::Transition>{{7, 6, true}, {7, 6, false}}));
}

}  // namespace
