#pragma once

// What the program calls on the forms platform, the layer that builds windows from
// descriptions, runs the event loop and dispatches events to handlers.

#include "shell/EventBinding.h"
#include "shell/FormId.h"
#include "shell/Guid.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace controls {

// The result of a form method: negative is a failure, zero and positive succeed.
using Status = std::int32_t;

// The status of a call with an argument value that the platform does not support.
inline constexpr Status invalidArgument = static_cast<Status>(0x80070057);

enum class Method : std::uint8_t { Show, Hide };

std::string_view nameOf(Method method);

// What a caller may ask of Show besides leaving the argument out, which shows the
// window modeless.
enum class Modality : std::uint8_t { Modal = 1 };

// The marker of an optional argument that a caller leaves out.
inline constexpr std::nullopt_t omitted = std::nullopt;

// A form of the program: its description, its event bindings and the identity of
// its interface. A form's class and its registry entry are the same record.
struct FormClass {
    FormId id;
    const FormDescription& description;
    std::span<const EventBinding> bindings;
    Guid interfaceId;

    constexpr std::string_view name() const { return description.name; }
};

enum class ThreadingModel : std::uint8_t { SingleThreaded };

// All the program hands the platform at start: its forms, in registry order, the
// first of which starts the program, and its threading model with its number of
// threads.
struct ProgramDescription {
    std::span<const FormClass, formCount> forms;
    ThreadingModel threading;
    std::uint8_t threads;
};

// A single-threaded program has its one thread, and no other.
constexpr bool threadsFitModel(const ProgramDescription& program) {
    switch (program.threading) {
    case ThreadingModel::SingleThreaded:
        return program.threads == 1;
    }
    return false;
}

// An instance of a form. The platform defines what it holds.
class FormInstance {
public:
    explicit FormInstance(const FormClass& formClass) : m_class(formClass) {}
    FormInstance(const FormInstance&) = delete;
    FormInstance& operator=(const FormInstance&) = delete;
    virtual ~FormInstance() = default;

    const FormClass& formClass() const { return m_class; }

private:
    const FormClass& m_class;
};

// What closing a window through its frame does: the start form's ends the run, any
// other form's hides its window, which keeps its state for the next Show.
enum class FrameClose : std::uint8_t { HidesWindow, EndsRun };

constexpr FrameClose frameCloseOf(FormId form) {
    return form == startForm ? FrameClose::EndsRun : FrameClose::HidesWindow;
}

// A form instance of a platform whose windows are of the class Window: the instance
// owns its form's window for the whole run. Window is built from the instance, what
// its frame's close does and the platform.
template <typename Window, typename OwningPlatform>
class WindowedInstance final : public FormInstance {
public:
    WindowedInstance(const FormClass& formClass, OwningPlatform& platform)
        : FormInstance(formClass), m_window(*this, frameCloseOf(formClass.id), platform) {}

    Window& window() { return m_window; }

private:
    Window m_window;
};

class FormsPlatform {
public:
    virtual ~FormsPlatform() = default;

    // A new instance of the form, or an error raised.
    virtual std::unique_ptr<FormInstance> createInstance(const FormClass& formClass) = 0;

    // Makes the instance visible and returns at once. Only the omitted arguments,
    // modeless and without an owner, are supported; any other value fails.
    virtual Status show(FormInstance& instance, std::optional<Modality> modal,
                        std::optional<const FormInstance*> owner) = 0;

    // Makes the instance invisible; it keeps its window and its controls' state.
    virtual Status hide(FormInstance& instance) = 0;

    // Raises the run-time error for a method that returned a failing status; it never
    // returns.
    [[noreturn]] void raiseMethodFailure(Status status, FormInstance& instance,
                                         const Guid& interfaceId, Method method);

    // Runs a bound handler. An error that leaves the handler is reported here, so
    // that nothing thrown ever reaches the event loop.
    void dispatch(Handler handler, FormRegistry& forms, FormInstance& raisedOn) noexcept;

protected:
    // Shows the user one report of an error that left a handler.
    virtual void reportError(std::string_view message) noexcept = 0;
};

// The start entry of the platform that the program is linked with. It shows the
// first form of the program and runs the event loop until the run ends.
[[noreturn]] void startProgram(const ProgramDescription& program);

} // namespace controls
