#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

class QApplication;
class QTranslator;
class FontSetup;
class TForm;

// The application object: owns Qt's application and the forms, runs the event loop and shows the
// errors that handlers raise.
class TApplication {
public:
    // Qt is given no command-line arguments: the program takes none.
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Shown on the task bar and on error boxes.
    QString Title;

    // Loads Qt's own Russian texts so that the standard dialogs and context menus speak Russian.
    void Initialize();

    // Creates a form owned by the application; the first one created is the main form.
    template <class T>
    void CreateForm(T*& reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        adopt(std::move(form));
    }

    // Run once the main form is shown, before any other event, as a handler is: an error it
    // raises is shown in the error box.
    std::function<void()> OnShown;

    // Shows the main form and dispatches events until it has closed; returns the loop's exit code.
    int Run();

    // Closing the main form ends the event loop.
    void Terminate();

    TForm* MainForm() const { return main_form_; }

    // The error box: modal, error icon, one OK button, the application's title, the error's text.
    void ShowException(const std::exception& E);
    // Shows whatever a handler threw, except work the user cancelled; never throws itself.
    void HandleException(std::exception_ptr error) noexcept;

private:
    void adopt(std::unique_ptr<TForm> form);
    void show_error_box(const QString& text);

    std::unique_ptr<FontSetup> font_setup_;
    int argc_ = 1;
    char program_name_[12] = "grapheditor";
    char* argv_[2] = {program_name_, nullptr};
    std::unique_ptr<QApplication> qt_;
    std::unique_ptr<QTranslator> translator_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* main_form_ = nullptr;
};

// The one application object, set while it exists.
extern TApplication* Application;
