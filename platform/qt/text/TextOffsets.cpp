#include "platform/qt/text/TextOffsets.h"

#include <algorithm>

namespace controls {

bool pairAt(QStringView text, qsizetype unit) {
    return unit >= 0 && unit + 1 < text.size() && text[unit].isHighSurrogate() &&
           text[unit + 1].isLowSurrogate();
}

qsizetype nextCharacter(QStringView text, qsizetype unit) {
    return unit + (pairAt(text, unit) ? 2 : 1);
}

TextOffsets::TextOffsets(QStringView text, Counting counting) : m_text(text) {
    if (counting == Counting::Units)
        return;
    qsizetype unit = 0;
    while (unit < text.size() && !pairAt(text, unit))
        ++unit;
    if (unit == text.size())
        return;
    m_starts.reserve(size_t(text.size()));
    for (unit = 0; unit < text.size(); unit = nextCharacter(text, unit))
        m_starts.push_back(unit);
}

int TextOffsets::offsetOf(qsizetype unit) const {
    if (unit <= 0)
        return 0;
    if (unit >= m_text.size())
        return count();
    if (m_starts.empty())
        return int(unit);
    return int(std::upper_bound(m_starts.begin(), m_starts.end(), unit) - m_starts.begin() - 1);
}

QStringView TextOffsets::between(int start, int end) const {
    const qsizetype from = unitOf(start);
    return m_text.sliced(from, std::max(from, unitOf(end)) - from);
}

} // namespace controls
