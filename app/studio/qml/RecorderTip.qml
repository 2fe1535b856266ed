import QtQuick
import QtQuick.Controls

// Holds one of the recorder's buttons and says what it does when the pointer rests on it.
Item {
    id: tip

    property string text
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

    ToolTip.visible: hover.hovered && tip.text !== ""
    ToolTip.text: tip.text
    ToolTip.delay: 400
}
