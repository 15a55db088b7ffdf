// A text's offsets and boundaries, on plain strings: QtCore alone,
// with no window and no application of widgets.

#include "platform/qt/text/TextBoundaries.h"
#include "platform/qt/text/TextOffsets.h"

#include <QTest>

using namespace controls;

namespace {

// A text from UTF-16 units, so that a row can hold a lone surrogate.
QString units(std::initializer_list<char16_t> list) {
    return QString(reinterpret_cast<const QChar*>(list.begin()), qsizetype(list.size()));
}

} // namespace

class TextTest final : public QObject {
    Q_OBJECT

private slots:
    // Offsets as the bus counts them, in characters, against Qt's UTF-16 units: a
    // surrogate pair is one character of two units, a lone surrogate one character of
    // one, a unit inside a pair belongs to its character, and offsets outside the text
    // are its nearer end.
    void offsetsAndUnits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Counting>("counting");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("unitOf");   // for the offsets -1, 0, 1, ... count + 1
        QTest::addColumn<QList<int>>("offsetOf"); // for the units -1, 0, 1, ... size + 1
        const QString mixed = QString::fromUtf8("a😀b𠮷c");
        QTest::newRow("no pair") << QString("abc") << Counting::Characters << 3
                                 << QList<int>{0, 0, 1, 2, 3, 3} << QList<int>{0, 0, 1, 2, 3, 3};
        QTest::newRow("two pairs, in characters")
            << mixed << Counting::Characters << 5 << QList<int>{0, 0, 1, 3, 4, 6, 7, 7}
            << QList<int>{0, 0, 1, 1, 2, 3, 3, 4, 5, 5};
        QTest::newRow("two pairs, in units")
            << mixed << Counting::Units << 7 << QList<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 7}
            << QList<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 7};
        QTest::newRow("a pair, a lone high and a lone low surrogate")
            << units({0xD83D, 0xDE00, 0xD800, u'x', 0xDC00}) << Counting::Characters << 4
            << QList<int>{0, 0, 2, 3, 4, 5, 5} << QList<int>{0, 0, 0, 1, 2, 3, 4, 4};
        QTest::newRow("empty") << QString() << Counting::Characters << 0 << QList<int>{0, 0, 0}
                               << QList<int>{0, 0, 0};
    }
    void offsetsAndUnits() {
        QFETCH(QString, text);
        QFETCH(Counting, counting);
        QFETCH(int, count);
        QFETCH(QList<int>, unitOf);
        QFETCH(QList<int>, offsetOf);
        const TextOffsets offsets(text, counting);
        QCOMPARE(offsets.count(), count);
        QList<int> units;
        for (int offset = -1; offset <= count + 1; ++offset)
            units.append(int(offsets.unitOf(offset)));
        QCOMPARE(units, unitOf);
        QList<int> found;
        for (qsizetype unit = -1; unit <= text.size() + 1; ++unit)
            found.append(offsets.offsetOf(unit));
        QCOMPARE(found, offsetOf);
    }

    // The text between two offsets is whole characters, empty where the end comes
    // before the start, and inside the text whatever the offsets.
    void textBetweenOffsets_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("between");
        QTest::newRow("one emoji") << 1 << 2 << QString::fromUtf8("😀");
        QTest::newRow("an ideograph beyond the first plane") << 3 << 4 << QString::fromUtf8("𠮷");
        QTest::newRow("the end before the start") << 3 << 1 << QString();
        QTest::newRow("offsets far outside") << -9 << 99 << QString::fromUtf8("a😀b𠮷c");
        QTest::newRow("at the end") << 5 << 6 << QString();
    }
    void textBetweenOffsets() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, between);
        const QString text = QString::fromUtf8("a😀b𠮷c");
        QCOMPARE(TextOffsets(text, Counting::Characters).between(start, end).toString(), between);
    }

    // The word, sentence, line or character before, at or after an offset, as the bus
    // asks for them and as GTK's text boxes answer: a word from its start to the next
    // one's (WordStart) or from the previous one's end to its own (WordEnd); nothing is
    // an empty range inside the text, and the end of the text is answered too. The
    // offsets are counted as the counting says.
    void textAroundAnOffset_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Counting>("counting");
        QTest::addColumn<TextSide>("side");
        QTest::addColumn<TextBoundary>("boundary");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        using enum TextSide;
        using enum TextBoundary;
        const QString name("Arthur Pendragon");
        const QString quest("Arthur Pendragon. Seeks the Grail!");
        const QString emoji = QString::fromUtf8("😀 ab 😀cd");
        struct Row {
            const char* what;
            QString text;
            TextSide side;
            TextBoundary boundary;
            int offset, start, end;
            Counting counting = Counting::Characters;
        };
        const Row rows[] = {
            {"a word's end at the text's end", "Arthr", At, WordEnd, 5, 5, 5},
            {"a word's start at the text's end", "Arthr", At, WordStart, 5, 0, 5},
            {"a word with the space after it", name, At, WordStart, 5, 0, 7},
            {"the last word at the end", name, At, WordStart, 16, 7, 16},
            {"a word with the space before it", name, At, WordEnd, 7, 6, 16},
            {"no word before the first", name, Before, WordStart, 1, 0, 0},
            {"the word before the last", name, Before, WordStart, 16, 0, 7},
            {"the word after the first", name, After, WordStart, 0, 7, 16},
            {"no word after the last", name, After, WordStart, 7, 16, 16},
            {"the last sentence at the end", quest, At, SentenceStart, 34, 18, 34},
            {"a sentence with the space after it", quest, At, SentenceStart, 0, 0, 18},
            {"a sentence to its full stop", quest, At, SentenceEnd, 5, 0, 17},
            {"the sentence before", quest, Before, SentenceStart, 20, 0, 18},
            {"the sentence after", quest, After, SentenceStart, 5, 18, 34},
            {"the line is the whole text", name, At, LineStart, 16, 0, 16},
            {"no line before the only one", name, Before, LineStart, 16, 0, 0},
            {"no character at the end", "Arthr", At, Character, 5, 5, 5},
            {"an offset before the text is its start", "Arthr", At, Character, -7, 0, 1},
            {"an offset past the text is its end", name, At, WordStart, 99, 7, 16},
            {"an empty text", "", At, SentenceStart, 0, 0, 0},
            {"an emoji is one character", QString::fromUtf8("a😀b"), At, Character, 1, 1, 2},
            // An emoji is no word: a word runs on over it to the next word's start.
            {"a word up to the next after an emoji, in characters", emoji, At, WordStart, 3, 2, 6},
            {"the same word, in units", emoji, At, WordStart, 4, 3, 8, Counting::Units},
            {"the last word, in characters", emoji, After, WordStart, 2, 6, 8},
            {"an emoji in units is two", emoji, At, Character, 0, 0, 2, Counting::Units},
        };
        for (const Row& row : rows)
            QTest::newRow(row.what) << row.text << row.counting << row.side << row.boundary
                                    << row.offset << row.start << row.end;
    }
    void textAroundAnOffset() {
        QFETCH(QString, text);
        QFETCH(Counting, counting);
        QFETCH(TextSide, side);
        QFETCH(TextBoundary, boundary);
        QFETCH(int, offset);
        QFETCH(int, start);
        QFETCH(int, end);
        const TextRange found = boundaryRange(TextOffsets(text, counting), side, boundary, offset);
        QCOMPARE(std::make_pair(found.start, found.end), std::make_pair(start, end));
    }
};

QTEST_GUILESS_MAIN(TextTest)
#include "text_test.moc"
