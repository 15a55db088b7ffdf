#include "shell/RuntimeError.h"

#include "shell/Hex.h"

#include <charconv>

namespace controls {

namespace {

std::string describe(Status status, const FormInstance& instance, const Guid& interfaceId,
                     Method method) {
    // The status in decimal and as its 32 bits in hexadecimal: "-2147467259 (0x80004005)".
    char decimal[12];
    const auto written = std::to_chars(decimal, decimal + sizeof decimal, long(status)).ptr;
    std::string number(decimal, written);
    number += " (0x";
    appendHex(number, static_cast<std::uint32_t>(status), 8);
    number += ')';
    std::string message;
    message.append(nameOf(method))
        .append(" of form ")
        .append(instance.formClass().name())
        .append(" failed with status ")
        .append(number)
        .append("; interface ")
        .append(toString(interfaceId))
        .append(".");
    return message;
}

} // namespace

RuntimeError::RuntimeError(Status status, const FormInstance& instance, const Guid& interfaceId,
                           Method method)
    : m_status(status), m_instance(&instance), m_interfaceId(interfaceId), m_method(method),
      m_message(describe(status, instance, interfaceId, method)) {}

} // namespace controls
