#include "ui/HostDialog.h"

#include <QApplication>
#include <QWindow>

#include "ui/HostWindow.h"

namespace ui {

namespace {

// What an ownerless dialog keeps waiting: a layout window of the program, the
// active one first, then a shown one, then one hidden in the tray (it stays
// blocked when it is shown again meanwhile).
QWidget* ProgramWindow() {
    auto layoutWindow = [](QWidget* w) { return qobject_cast<HostWindow*>(w) && w->windowHandle(); };
    if (QWidget* active = QApplication::activeWindow(); active && layoutWindow(active)) return active;
    QWidget* hidden = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!layoutWindow(w)) continue;
        if (w->isVisible()) return w;
        if (!hidden) hidden = w;
    }
    return hidden;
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
