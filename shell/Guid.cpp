#include "shell/Guid.h"

#include "shell/Hex.h"

namespace controls {

std::string toString(const Guid& guid) {
    std::string text;
    text.reserve(38);
    text += '{';
    appendHex(text, guid.data1, 8);
    text += '-';
    appendHex(text, guid.data2, 4);
    text += '-';
    appendHex(text, guid.data3, 4);
    text += '-';
    for (std::size_t index = 0; index < guid.data4.size(); ++index) {
        if (index == 2)
            text += '-';
        appendHex(text, guid.data4[index], 2);
    }
    text += '}';
    return text;
}

} // namespace controls
