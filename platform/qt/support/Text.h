#pragma once

// Texts of descriptions as Qt takes them.

#include <QString>

#include <string_view>

namespace controls {

// Names and captions are 8-bit texts; every one of them is plain ASCII.
inline QString toQString(std::string_view latin1) {
    return QString::fromLatin1(latin1.data(), qsizetype(latin1.size()));
}

// The place of a caption's access-key marker: the first '&' that does not stand for
// itself ("&&"); -1 if there is none.
inline qsizetype markerIndex(const QString& caption) {
    for (qsizetype at = 0; at + 1 < caption.size(); ++at) {
        if (caption[at] != u'&')
            continue;
        if (caption[at + 1] != u'&')
            return at;
        ++at;
    }
    return -1;
}

} // namespace controls
