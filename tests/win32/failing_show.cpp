// The program on a Win32 platform whose Show of the input window fails, as a platform's
// Show can: the handler raises the run-time error, and the platform reports it.

#include "platform/win32/formwindows/Win32Platform.h"
#include "program/Program.h"

namespace {

using namespace controls;

// The status that Show returns for the input window: a negative one, which fails.
constexpr Status failure = static_cast<Status>(0x80004005);

class FailingShow final : public win32::Win32Platform {
public:
    using Win32Platform::Win32Platform;

    Status show(FormInstance& instance, std::optional<Modality> modal,
                std::optional<const FormInstance*> owner) override {
        if (instance.formClass().id == FormId::quest)
            return failure;
        return Win32Platform::show(instance, modal, owner);
    }
};

} // namespace

int main() {
    return win32::runProgram(
        program, [](const ProgramDescription& described) -> std::unique_ptr<win32::Win32Platform> {
            return std::make_unique<FailingShow>(described);
        });
}
