/*
 * Tests the translation, menu and message box layer against resources that each test writes itself
 * or takes from the source tree. LanguageTest writes a small resource folder into a temporary
 * directory and builds a UiApp on it. Its tests parse translators, switch languages live on a
 * window built from a layout, and load and route popup menus. MessageBoxTest works on the shipped
 * resources and checks the hook that replaces a box, the box built from its layout, and which
 * windows a modal dialog or box blocks. Both fixtures make the QApplication before any widget and
 * remove the translator afterwards, so no test inherits another's language.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "QtTestApp.h"
#include "ui/HostWindow.h"
#include "ui/LanguageTranslator.h"
#include "ui/MessageBox.h"
#include "ui/PixelProbe.h"
#include "ui/PopupMenu.h"
#include "ui/SButton.h"
#include "ui/SComboBox.h"
#include "ui/SMCListView.h"
#include "ui/STabCtrl.h"
#include "ui/STabPage.h"
#include "ui/UiApp.h"

namespace {

// Has four contexts: "win" for the layout's texts, CMainDlg for a string set from code, the empty
// context that any context falls back to, and menu_tray for the tray menu.
const QByteArray kCn = R"(<?xml version="1.0" encoding="UTF-8"?>
<language name="lang_cn">
  <context name="win">
    <message><source>Lighting</source><translation>灯效</translation></message>
    <message><source>Wave</source><translation>波浪</translation></message>
    <message><source>More</source><translation>更多</translation></message>
    <message><source>Delay</source><translation>延时</translation></message>
  </context>
  <context name="CMainDlg">
    <message><source>Please insert USB device!</source><translation>请插入USB设备！</translation></message>
  </context>
  <context name="">
    <message><source>Warning</source><translation>警告</translation></message>
  </context>
  <context name="menu_tray">
    <message><source>Exit</source><translation>退出</translation></message>
  </context>
</language>)";

// The context has no messages, so switching to this language gives every text back its source.
const QByteArray kEn = R"(<language name="lang_en"><context name="win"/></language>)";

// Both heading and version start as "Lighting". The test later sets version's text from code to
// check that a switch leaves it alone. The combo's values "2,3" become the item data of its two
// items, and the list's headers are split at '|' into two captions.
const QByteArray kWin = R"(<ui version="4.0"><widget class="window" name="root">
  <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>
  <widget class="text" name="heading"><property name="text"><string>Lighting</string></property></widget>
  <widget class="text" name="version"><property name="text"><string>Lighting</string></property></widget>
  <widget class="button" name="btn_more"><property name="tip"><string>More</string></property></widget>
  <widget class="tabctrl" name="tabs">
    <property name="geometry"><rect><x>0</x><y>40</y><width>300</width><height>100</height></rect></property>
    <widget class="page" name="p0"><property name="title"><string>Wave</string></property></widget>
  </widget>
  <widget class="combobox" name="macro_play_mode">
    <property name="values"><string>2,3</string></property>
    <item><property name="text"><string>Wave</string></property></item>
    <item><property name="text"><string>Lighting</string></property></item>
  </widget>
  <widget class="mclistview" name="steps">
    <property name="headers"><string>Code|Delay</string></property>
  </widget>
</widget></ui>)";

class LanguageTest : public ::testing::Test {
protected:
    // Every file is written before the UiApp is made on the folder. broken.xml, notlang.xml and
    // smenu/bad.xml exist only to be rejected.
    void SetUp() override {
        testutil::App();
        testutil::WriteFile(dir_, "translator/lang_cn.xml", kCn);
        testutil::WriteFile(dir_, "translator/lang_en.xml", kEn);
        testutil::WriteFile(dir_, "layout/win.ui", kWin);
        testutil::WriteFile(dir_, "translator/broken.xml", "<language><context");
        testutil::WriteFile(dir_, "translator/notlang.xml", "<strings/>");
        testutil::WriteFile(dir_, "smenu/menu_tray.xml",
                            R"(<menu><item id="1" text="Check for upgrade"/><sep/><item id="6" text="Exit"/></menu>)");
        testutil::WriteFile(
            dir_, "smenuex/menu_more.xml",
            R"(<menuRoot><item id="2" text="Chinese" check="1"/><item id="3" text="English"/></menuRoot>)");
        testutil::WriteFile(dir_, "smenu/bad.xml", R"(<popup><item id="1"/></popup>)");
        app_ = std::make_unique<ui::UiApp>(dir_.path(), true);
    }
    // Removes the installed translator, so the static Tr does not hand Chinese text to later
    // tests.
    void TearDown() override { app_->Translators().Install(nullptr); }

    // Declared before app_, so app_ is destroyed first and the folder it reads outlives it.
    QTemporaryDir dir_;
    std::unique_ptr<ui::UiApp> app_;
};

// Lookup searches the given context first, then the empty context, and returns an empty string
// when neither has the source. For example, "Warning" under CMainDlg is found only through the
// empty context.
TEST_F(LanguageTest, TranslatorContextsAndFallback) {
    ui::LanguageTranslator t;
    ASSERT_TRUE(t.LoadXml(kCn));
    EXPECT_EQ(t.Name(), "lang_cn");
    EXPECT_EQ(t.Lookup("win", "Lighting"), QString::fromUtf8("灯效"));
    EXPECT_EQ(t.Lookup("CMainDlg", "Lighting"), "");                        // other context
    EXPECT_EQ(t.Lookup("CMainDlg", "Warning"), QString::fromUtf8("警告"));  // empty context as fallback
    EXPECT_EQ(t.Lookup("win", "Unknown"), "");
    // Loading fails on a root other than language and on empty input.
    EXPECT_FALSE(ui::LanguageTranslator().LoadXml("<strings/>"));
    EXPECT_FALSE(ui::LanguageTranslator().LoadXml(""));
}

TEST_F(LanguageTest, LiveSwitchReappliesEveryText) {
    ui::HostWindow w(QStringLiteral("LAYOUT:win"));
    ASSERT_TRUE(w.Create());
    // Widgets are found by their object names from the layout.
    auto* heading = qobject_cast<QLabel*>(w.FindChildByName("heading"));
    auto* version = qobject_cast<QLabel*>(w.FindChildByName("version"));
    auto* more = w.FindChildByName("btn_more");
    auto* tabs = w.FindChildByName2<ui::STabCtrl>("tabs");
    auto* steps = w.FindChildByName2<ui::SMCListView>("steps");
    auto* combo = w.FindChildByName2<ui::SComboBox>("macro_play_mode");
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->GetItemData(1), 3);  // item values from the layout
    auto* code = new QLabel(&w);
    // Unlike a plain setText, a text given with its context is translated again on every switch.
    ui::SetTrText(code, "CMainDlg", "Please insert USB device!");
    EXPECT_EQ(heading->text(), "Lighting");

    version->setText("V1.02");  // set by code: must survive switches
    ASSERT_TRUE(app_->SetLanguage("lang_cn"));
    QApplication::processEvents();  // the language-change event is posted
    // After the switch, texts from the layout and the tooltip, tab title, header caption and
    // code-set label all show the Chinese entry, while version keeps the text set by code.
    EXPECT_EQ(app_->Translators().CurrentName(), "lang_cn");
    EXPECT_EQ(heading->text(), QString::fromUtf8("灯效"));
    EXPECT_EQ(more->toolTip(), QString::fromUtf8("更多"));
    EXPECT_EQ(tabs->GetPage(0)->Title(), QString::fromUtf8("波浪"));
    EXPECT_EQ(steps->Header()->Caption(1), QString::fromUtf8("延时"));
    EXPECT_EQ(code->text(), QString::fromUtf8("请插入USB设备！"));
    EXPECT_EQ(version->text(), "V1.02");
    EXPECT_EQ(ui::TranslatorManager::Tr("CMainDlg", "Warning"), QString::fromUtf8("警告"));

    ASSERT_TRUE(app_->SetLanguage("lang_en"));  // identity translation
    QApplication::processEvents();
    EXPECT_EQ(heading->text(), "Lighting");
    EXPECT_EQ(tabs->GetPage(0)->Title(), "Wave");
    EXPECT_EQ(combo->itemText(1), "Lighting");
    EXPECT_EQ(code->text(), "Please insert USB device!");
    EXPECT_EQ(version->text(), "V1.02");

    // A translation that does not load changes nothing.
    EXPECT_FALSE(app_->SetLanguage("broken"));
    // Covers a file that does not parse, a file with the wrong root and a name with no file. Each
    // returns false and keeps lang_en as the current language.
    EXPECT_FALSE(app_->SetLanguage("notlang"));
    EXPECT_FALSE(app_->SetLanguage("missing"));
    EXPECT_EQ(app_->Translators().CurrentName(), "lang_en");
}

TEST_F(LanguageTest, MenusFromBothResourceKinds) {
    ui::PopupMenu tray;
    // SMENU items become actions keyed by id, and <sep/> adds an action that has no id.
    ASSERT_TRUE(tray.LoadMenu("SMENU:menu_tray"));
    EXPECT_EQ(tray.ItemIds(), (QList<int>{1, 6}));
    EXPECT_EQ(tray.Menu()->actions().size(), 3);  // with the separator
    EXPECT_TRUE(tray.Menu()->actions()[1]->isSeparator());

    // The language is set before loading, because texts are translated when the menu is built. The
    // return value is not checked here.
    app_->SetLanguage("lang_cn");
    ui::PopupMenu translated;
    ASSERT_TRUE(translated.LoadMenu("SMENU:menu_tray"));
    EXPECT_EQ(translated.ActionOf(6)->text(), QString::fromUtf8("退出"));
    EXPECT_EQ(translated.ActionOf(1)->text(), "Check for upgrade");  // no translation: the source

    ui::PopupMenu more;
    // An SMENUEX resource uses a menuRoot root, and check="1" makes the action start checked.
    ASSERT_TRUE(more.LoadMenu("SMENUEX:menu_more"));
    EXPECT_EQ(more.ItemIds(), (QList<int>{2, 3}));
    EXPECT_TRUE(more.ActionOf(2)->isChecked());

    // A popup root is not accepted as an SMENU menu, and a resource that does not exist fails as
    // well.
    EXPECT_FALSE(ui::PopupMenu().LoadMenu("SMENU:bad"));
    EXPECT_FALSE(ui::PopupMenu().LoadMenu("SMENU:missing"));
}

TEST_F(LanguageTest, MenuCommandsReachTheOwnersHost) {
    // This host records the id of the last command it receives.
    struct Host : ui::HostWindow {
        using ui::HostWindow::HostWindow;
        int last = 0;
        bool OnCommand(ui::EventArgs& a) override {
            last = a.id;
            return true;
        }
    } host(QStringLiteral("LAYOUT:win"));
    ASSERT_TRUE(host.Create());
    QWidget* owner = host.FindChildByName("btn_more");
    // The command is sent from a child widget, and the host window that contains it receives it in
    // OnCommand.
    ui::PopupMenu::SendCommand(owner, 6);
    EXPECT_EQ(host.last, 6);
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        testutil::App();
        // Uses the shipped resources, so tests that need the message box layout skip when it is
        // absent.
        app_ = std::make_unique<ui::UiApp>(testutil::SourceUires(), true);
    }
    void TearDown() override {
        // Clears the hook, so one test's hook does not answer the boxes of the next.
        ui::SetMessageBoxHook(nullptr);
        app_->Translators().Install(nullptr);
    }
    std::unique_ptr<ui::UiApp> app_;
};

TEST_F(MessageBoxTest, HookAnswersInsteadOfShowing) {
    std::vector<ui::MessageBoxRequest> seen;
    // While the hook is set, MessageBox passes each request to it and returns the hook's answer.
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        seen.push_back(r);
        return ui::IDCANCEL;
    });
    EXPECT_EQ(ui::MessageBox(nullptr, "Restore?", "Warning", ui::MB_OKCANCEL), ui::IDCANCEL);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Warning");
    EXPECT_EQ(seen[0].type, ui::MB_OKCANCEL);
}

TEST_F(MessageBoxTest, BoxFromTheLayoutEndsWithTheButtonPressed) {
    if (!app_->Provider().Exists("LAYOUT:SYS_XML_MSGBOX")) GTEST_SKIP() << "no message box layout";
    // The UI definitions are loaded before any dialog is built from the layout.
    app_->LoadUiDef("UIDEF:XML_INIT");
    struct Case {
        int type;
        const char* button;
        int result;
        bool cancelShown;
    } cases[] = {
        {ui::MB_OK, "button1st", ui::IDOK, false},
        {ui::MB_OKCANCEL, "button1st", ui::IDOK, true},
        {ui::MB_OKCANCEL, "button2nd", ui::IDCANCEL, true},
    };
    for (auto& c : cases) {
        // MB_OK hides button2nd, and MB_OKCANCEL shows it.
        ui::MessageBoxDlg dlg({nullptr, "Please insert USB device!", "Warning", c.type});
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(qobject_cast<QLabel*>(dlg.FindChildByName("msgtext"))->text(), "Please insert USB device!");
        EXPECT_EQ(qobject_cast<QLabel*>(dlg.FindChildByName("msgtitle"))->text(), "Warning");
        auto* cancel = dlg.FindChildByName2<ui::SButton>("button2nd");
        EXPECT_EQ(cancel->isVisibleTo(&dlg), c.cancelShown);
        auto* press = dlg.FindChildByName2<ui::SButton>(c.button);
        // A zero-delay timer fires only once DoModal's own loop runs, so the click lands while the
        // box is modal. Using press as the context drops the timer if the button is destroyed
        // first.
        QTimer::singleShot(0, press, [press] { press->click(); });
        EXPECT_EQ(dlg.DoModal(), c.result);
    }
    // Escape or the close box: Cancel.
    ui::MessageBoxDlg dlg({nullptr, "text", "Warning", ui::MB_OKCANCEL});
    ASSERT_TRUE(dlg.Create());
    // Rejecting the box, as Escape or the close box would, ends the run with IDCANCEL.
    QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

// A running dialog or box keeps its owner's windows waiting and no other window:
// in the demo the emulator's keyboard must still take clicks.
TEST_F(MessageBoxTest, DialogsAndBoxesBlockTheirOwnersWindowsOnly) {
    if (!app_->Provider().Exists("LAYOUT:SYS_XML_MSGBOX")) GTEST_SKIP() << "no message box layout";
    app_->LoadUiDef("UIDEF:XML_INIT");
    struct Window {
        QWidget* widget;
        QPushButton* button = nullptr;
        int clicks = 0;
    };
    // This window is never Create()d. It only serves as the program's window that owns the dialogs
    // and boxes.
    ui::HostWindow programWindow(QStringLiteral("LAYOUT:unused"));  // the program's own window
    QWidget otherWindow;                                            // a window that is no owner
    Window program{&programWindow}, other{&otherWindow};
    for (Window* w : {&program, &other}) {
        w->widget->resize(200, 120);
        w->button = new QPushButton(QStringLiteral("press"), w->widget);
        w->button->setGeometry(10, 10, 100, 40);
        // The lambda keeps a pointer to program or other, both of which live until the end of the
        // test.
        QObject::connect(w->button, &QPushButton::clicked, [w] { ++w->clicks; });
        w->widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w->widget));
    }
    // Through the window system, where modality is applied.
    auto clickBoth = [&] {
        for (Window* w : {&program, &other}) {
            w->clicks = 0;
            QTest::mouseClick(w->widget->windowHandle(), Qt::LeftButton, {}, QPoint(30, 30));
        }
    };
    clickBoth();
    ASSERT_EQ(program.clicks + other.clicks, 2) << "both take clicks while nothing is modal";

    // Ends the box through the active modal widget, when that widget is a HostDialog.
    auto endModal = [] {
        if (auto* d = qobject_cast<ui::HostDialog*>(QApplication::activeModalWidget())) d->EndDialog(ui::IDCANCEL);
    };
    // Each runs something modal; probe() clicks both windows from inside it.
    std::function<void()> probe;
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"a dialog owned by the window",
         [&] {
             ui::HostDialog d(QStringLiteral("LAYOUT:SYS_XML_MSGBOX"));
             // With d as the context, this fires inside d's modal loop and ends that loop
             // afterwards.
             QTimer::singleShot(0, &d, [&] {
                 probe();
                 d.EndDialog(ui::IDCANCEL);
             });
             d.DoModal(&programWindow);
         }},
        {"a box owned by the window",
         [&] {
             // The box is started after the timer is set up, so the timer fires inside the box's
             // own loop.
             QTimer::singleShot(0, [&] {
                 probe();
                 endModal();
             });
             ui::MessageBox(&programWindow, "text", "Warning");
         }},
        {"a box without owner",
         [&] {
             QTimer::singleShot(0, [&] {
                 probe();
                 endModal();
             });
             ui::MessageBox(nullptr, "text", "Warning");
         }},
        {"a box owned by a dialog of the window",
         [&] {
             ui::HostDialog d(QStringLiteral("LAYOUT:SYS_XML_MSGBOX"));
             // The outer timer runs inside the dialog's loop and opens a box there. The inner
             // timer then probes inside the box's loop, and the dialog ends only after the box has
             // returned.
             QTimer::singleShot(0, &d, [&] {
                 QTimer::singleShot(0, [&] {
                     probe();
                     endModal();
                 });
                 ui::MessageBox(&d, "text", "Warning");
                 d.EndDialog(ui::IDCANCEL);
             });
             d.DoModal(&programWindow);
         }},
        {"a box without owner while the window is hidden, which is shown meanwhile",
         [&] {
             // The window is hidden when the box starts and shown again while the box runs. The
             // probe must still find it blocked.
             programWindow.hide();
             QTimer::singleShot(0, [&] {
                 programWindow.show();
                 EXPECT_TRUE(QTest::qWaitForWindowExposed(&programWindow));
                 probe();
                 endModal();
             });
             ui::MessageBox(nullptr, "text", "Warning");
         }},
    };
    // Each case expects the program's window to miss its click and the plain QWidget to take its
    // own, including the cases where the box has no owner.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool probed = false;
        probe = [&] {
            probed = true;
            clickBoth();
        };
        c.run();
        // Fails any case whose timer never ran, instead of letting its count checks pass without a
        // probe.
        EXPECT_TRUE(probed);
        EXPECT_EQ(program.clicks, 0) << "the program's window waits";
        EXPECT_EQ(other.clicks, 1) << "any other window is free";
    }
}

TEST_F(MessageBoxTest, Screenshots) {
    if (!app_->Provider().Exists("LAYOUT:SYS_XML_MSGBOX")) GTEST_SKIP() << "no message box layout";
    app_->LoadUiDef("UIDEF:XML_INIT");
    QImage previous;
    for (const char* lang : {"lang_en", "lang_cn"}) {
        ASSERT_TRUE(app_->SetLanguage(lang));
        const QString text =
            ui::TranslatorManager::Tr("CMainDlg", "All settings will be restored, are you sure you want to continue?");
        ui::MessageBoxDlg dlg({nullptr, text, ui::TranslatorManager::Tr("CMainDlg", "Warning"), ui::MB_OKCANCEL});
        ASSERT_TRUE(dlg.Create());
        // The dialog lays out and paints without appearing on screen, so it can be grabbed.
        dlg.setAttribute(Qt::WA_DontShowOnScreen);
        dlg.show();
        QApplication::processEvents();
        // The question is drawn in the language of the shot.
        QWidget* textWidget = dlg.FindChildByName("msgtext");
        ASSERT_TRUE(textWidget);
        const QImage shot = probe::Grab(&dlg);
        const QRect textArea = probe::RectIn(&dlg, textWidget);
        // More than 50 differing pixels in the text area stands for text drawn. Compared with the
        // English shot, it stands for different text.
        EXPECT_GT(probe::Ink(shot, textArea), 50) << "no text drawn";
        if (!previous.isNull()) {
            EXPECT_GT(probe::Differing(previous, shot, textArea), 50) << "same text in both";
        }
        previous = shot;
        // lang[5] is the first letter after "lang_", so "lang_cn" gives "cn" and "lang_en" gives
        // "en".
        EXPECT_TRUE(testutil::SaveShots(&dlg, QString("msgbox_") + (lang[5] == 'c' ? "cn" : "en")));
        dlg.hide();
    }
}

}  // namespace
