#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class QMenuBar;
class TMainMenu;

// A file dropped on a form, by its name on this system.
using TDropFileEvent = std::function<void(QObject* Sender, const std::string& FileName)>;

// A top-level window. Its menu bar belongs to the frame; under it lies the client area, in which
// every control sits at its own left/top. The frame keeps the laid-out client size and cannot be
// resized by dragging; maximising widens and heightens the client area, and only the controls
// aligned to the top edge follow it.
class TForm : public QWidget {
    Q_OBJECT

public:
    TForm();

    // Tool tips are shown only when this is on; controls inherit it.
    bool ShowHint = false;

    // A local file dragged from a file manager and dropped anywhere on the form; while it is
    // unset, the form takes no drops. Of several files dropped at once, the first.
    TDropFileEvent OnDropFile;

    // The parent of the form's controls: the area under the menu bar.
    QWidget* ClientArea() const { return client_; }
    int ClientWidth() const { return client_size_.width(); }
    int ClientHeight() const { return client_size_.height(); }

    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    // The client area's size in the normal (not maximised) state.
    void SetClientSize(int width, int height);
    // Where the frame's top-left corner opens on the screen.
    void SetPosition(int left, int top);
    void SetMenu(TMainMenu* menu);
    // Keeps a control at the top edge of the client area, as wide as the client area.
    void AlignTop(QWidget* control);

    void Show();
    void Close() { close(); }
    // Maximises or restores the window from the program's side.
    void SetMaximized(bool maximized);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int menu_height() const;
    QSize normal_size() const;
    void fit_size_constraints();
    void set_size_hints();
    void place_children();

    QWidget* client_ = nullptr;
    QMenuBar* menu_bar_ = nullptr;
    QSize client_size_;
    QPoint position_;
    std::vector<QPointer<QWidget>> top_aligned_;
    // The local file of the drag over the form, while there is one.
    QString dragged_file_;
};
