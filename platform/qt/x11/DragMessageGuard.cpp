#include "platform/qt/x11/DragMessageGuard.h"

#include "platform/qt/support/LoadedLibrary.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace controls {

namespace {

class DragMessageGuard final : public QAbstractNativeEventFilter {
public:
    explicit DragMessageGuard(xcb_connection_t* connection) : m_connection(connection) {
        // Every window that this connection creates has an id made of the connection's
        // own base and a number within its mask.
        if (const xcb_setup_t* setup = m_getSetup ? m_getSetup(connection) : nullptr) {
            m_idBase = setup->resource_id_base;
            m_idMask = setup->resource_id_mask;
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The highest bit marks an event that a client sent.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        return client->format == 32 && isOwnWindow(client->data.data32[0]) &&
               isDragMessage(client->type);
    }

private:
    bool isOwnWindow(std::uint32_t window) const {
        return m_idMask != 0 && window != XCB_NONE && (window & ~m_idMask) == m_idBase;
    }

    // The drag messages that a drop target receives. Their atoms are asked for only
    // when a message names a window of this program, which a drag never does rightly.
    bool isDragMessage(xcb_atom_t type) {
        if (!m_dragAtomsKnown && m_internAtom && m_internAtomReply) {
            static constexpr std::array names{"XdndEnter", "XdndPosition", "XdndLeave", "XdndDrop"};
            for (std::size_t index = 0; index < names.size(); ++index) {
                const auto length = std::uint16_t(std::char_traits<char>::length(names[index]));
                xcb_intern_atom_reply_t* reply = m_internAtomReply(
                    m_connection, m_internAtom(m_connection, 0, length, names[index]), nullptr);
                m_dragAtoms[index] = reply ? reply->atom : xcb_atom_t(XCB_NONE);
                std::free(reply);
            }
            m_dragAtomsKnown = true;
        }
        return type != XCB_NONE &&
               std::find(m_dragAtoms.begin(), m_dragAtoms.end(), type) != m_dragAtoms.end();
    }

    xcb_connection_t* m_connection;
    // libxcb comes with Qt's GUI library (LoadedLibrary.h).
    decltype(&xcb_get_setup) m_getSetup = CONTROLS_LOADED_FUNCTION(xcb_get_setup);
    decltype(&xcb_intern_atom) m_internAtom = CONTROLS_LOADED_FUNCTION(xcb_intern_atom);
    decltype(&xcb_intern_atom_reply) m_internAtomReply =
        CONTROLS_LOADED_FUNCTION(xcb_intern_atom_reply);
    std::uint32_t m_idBase = 0;
    std::uint32_t m_idMask = 0;
    bool m_dragAtomsKnown = false;
    std::array<xcb_atom_t, 4> m_dragAtoms{};
};

} // namespace

std::unique_ptr<QAbstractNativeEventFilter> dragMessageGuard() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<DragMessageGuard>(x11->connection());
}

} // namespace controls
