import QtQuick
import QtQuick.Controls

// Holds a control that can't be used yet and says why when the pointer rests on it: a disabled
// control takes no hover of its own.
Item {
    id: why

    required property string reason
    default property alias control: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder

        anchors.fill: parent
    }

    HoverHandler {
        id: hover
    }

    ToolTip.visible: hover.hovered
    ToolTip.text: why.reason
    ToolTip.delay: 400
}
