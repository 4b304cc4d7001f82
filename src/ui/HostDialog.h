#pragma once
// A modal dialog built from a named layout; DoModal returns the value given to
// EndDialog (IDOK, IDCANCEL or any other). A dialog ends once: the first end
// value set during a run is its result, later ones are ignored.
//
// A running dialog keeps its owner's windows waiting (the owner, and the owner's
// owners), never the whole application: a window that belongs to none of them
// (in the demo, the emulator standing in for the physical keyboard) still takes
// clicks and keys. A dialog without an owner keeps the program's own layout
// window waiting.
#include <QDialog>

#include "ui/Events.h"
#include "ui/LayoutHost.h"

namespace ui {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

class HostDialog : public LayoutHost<QDialog>, public EventHost {
    Q_OBJECT
public:
    explicit HostDialog(QString layoutRes, QWidget* parent = nullptr);

    // Builds (if needed) and runs the dialog modally with owner as parent.
    int DoModal(QWidget* owner = nullptr);
    void EndDialog(int value);
    // What the title-bar buttons of a dialog do.
    void Minimize() { showMinimized(); }
    // The system restore command: a minimised or maximised dialog becomes normal,
    // a normal one stays as it is.
    void Restore() {
        if (isMinimized() || isMaximized()) showNormal();
    }
    int EndValue() const { return endValue_; }

    // Escape and the window's close button end the dialog with IDCANCEL.
    void reject() override { EndDialog(IDCANCEL); }

private:
    int endValue_ = 0;
    bool ended_ = false;
};

// Makes dialog modal to its owner's windows only (see above); call before exec().
void MakeOwnerModal(QDialog& dialog);

}  // namespace ui
