#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include <QObject>

using TObject = QObject;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// The modifier keys and mouse buttons held when an event happened.
class TShiftState {
public:
    TShiftState& operator<<(TShiftStateFlag flag) {
        bits_ |= std::uint8_t(1u << flag);
        return *this;
    }
    bool Contains(TShiftStateFlag flag) const { return (bits_ >> flag) & 1u; }
    friend bool operator==(TShiftState, TShiftState) = default;

private:
    std::uint8_t bits_ = 0;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// Hands an error that escaped a handler to the application object, which shows it and goes on.
void handle_handler_exception(std::exception_ptr error) noexcept;

// Runs an event's handler, if one is bound. This is where a Qt event becomes a handler call, so
// nothing the handler throws may pass beyond it into Qt's event dispatch.
template <class Handler, class... Args>
void fire(const Handler& handler, Args&&... args) noexcept {
    if (!handler) return;
    try {
        handler(std::forward<Args>(args)...);
    } catch (...) {
        handle_handler_exception(std::current_exception());
    }
}
