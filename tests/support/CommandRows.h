#pragma once

// The command table as rows of Qt's data-driven tests.

#include "Commands.h"

#include <QString>
#include <QTest>

Q_DECLARE_METATYPE(controls::Command)

namespace controls {

enum class Statuses : std::uint8_t { All, FailingOnly };

// One data row per command and status, in the columns command, status and number.
inline void addCommandStatusRows(Statuses statuses) {
    QTest::addColumn<Command>("command");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("number");
    for (const Command& command : commands)
        for (const auto& [status, number] : statusRows)
            if (statuses == Statuses::All || status < 0)
                QTest::addRow("%s, status %s", command.name, number)
                    << command << status << QString::fromLatin1(number);
}

} // namespace controls
