// Handler guard: whatever escapes an event handler (a conversion error, a list index error, any
// std::exception or unknown throw) is caught at the handler's edge and its text shown, and the
// program goes on — what the forms were written to expect. Connect handlers through Guarded(...);
// GuardedApplication catches the rest in QApplication::notify.
//
// The text goes to the installed sink; the default shows it in an error box through AppDialogs().
// Callable on any thread; the sink is called on the thread that caught the error.
#pragma once

#include <QApplication>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

using HandlerErrorSink = std::function<void(const std::string& message)>;

// Installs the sink (empty: the default error box). Returns the previous one.
HandlerErrorSink SetHandlerErrorSink(HandlerErrorSink sink);
// Hands a message to the sink (the sink's own failures are swallowed).
void ReportHandlerError(const std::string& message);
// The text shown for the exception in flight; call inside a catch block.
std::string CurrentExceptionText();

// Runs fn; an exception is reported and false returned.
bool RunGuarded(const std::function<void()>& fn);

namespace guard_detail {
// Calls f with the longest prefix of args it accepts, as Qt does for slots with fewer parameters.
template <class F, class Tuple, std::size_t... I>
void CallPrefix(F& f, Tuple& args, std::index_sequence<I...>) {
    std::invoke(f, std::get<I>(args)...);
}
template <class F, class Tuple, std::size_t N>
void CallLongest(F& f, Tuple& args) {
    if constexpr (N == 0) {
        std::invoke(f);
    } else if constexpr ([]<std::size_t... I>(std::index_sequence<I...>) {
                             return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>&...>;
                         }(std::make_index_sequence<N>())) {
        CallPrefix(f, args, std::make_index_sequence<N>());
    } else {
        CallLongest<F, Tuple, N - 1>(f, args);
    }
}
}  // namespace guard_detail

// Wraps a handler for QObject::connect: connect(b, &QPushButton::clicked, this, Guarded([this] {...}))
template <class F>
auto Guarded(F fn) {
    return [fn = std::move(fn)](auto&&... args) mutable {
        auto tuple = std::forward_as_tuple(args...);
        RunGuarded([&] {
            guard_detail::CallLongest<F, decltype(tuple), sizeof...(args)>(fn, tuple);
        });
    };
}

// Guarded(this, &TFMain::BBOKClick): a member handler taking no arguments.
template <class T, class R>
auto Guarded(T* object, R (T::*handler)()) {
    return Guarded([object, handler] { (object->*handler)(); });
}

// Catches what an event handler lets escape into the event loop, reports it and goes on.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
