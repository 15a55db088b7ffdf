#include "platform/qt/startup/ProgramIcon.h"

#include "resources/IconPixels.h"

#include <QImage>
#include <QPixmap>

#include <utility>

namespace controls::startup {

// Built from pixels, the icon costs no image reader and none of the plugins that a
// reader looks for.
QIcon programIcon() {
    QIcon icon;
    for (const auto& [pixels, size] : {std::pair{icon::pixels16, 16}, {icon::pixels32, 32}}) {
        const QImage image(reinterpret_cast<const uchar*>(pixels), size, size,
                           QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace controls::startup
