#include "ui/HostDialog.h"

#include <QApplication>
#include <QWindow>

#include "ui/HostWindow.h"

namespace ui {

namespace {

// What an ownerless dialog keeps waiting: the shown layout window, the active
// one first.
QWidget* ProgramWindow() {
    auto usable = [](QWidget* w) { return qobject_cast<HostWindow*>(w) && w->isVisible() && w->windowHandle(); };
    if (QWidget* active = QApplication::activeWindow(); active && usable(active)) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (usable(w)) return w;
    return nullptr;
}

}  // namespace

void MakeOwnerModal(QDialog& dialog) {
    // Qt makes a dialog run with exec() modal to every window of the program
    // unless it is told otherwise.
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.parentWidget()) return;
    QWidget* program = ProgramWindow();
    dialog.winId();  // the native window, to tie it to the program's window
    if (QWindow* w = dialog.windowHandle()) w->setTransientParent(program ? program->windowHandle() : nullptr);
}

HostDialog::HostDialog(QString layoutRes, QWidget* parent) : LayoutHost(std::move(layoutRes), parent) {}

int HostDialog::DoModal(QWidget* owner) {
    if (owner && owner != parentWidget()) setParent(owner, windowFlags() | Qt::Dialog);
    if (!Create()) return -1;
    endValue_ = 0;
    ended_ = false;
    MakeOwnerModal(*this);
    exec();
    return endValue_;
}

void HostDialog::EndDialog(int value) {
    if (ended_) return;
    ended_ = true;
    endValue_ = value;
    done(value);
}

}  // namespace ui
