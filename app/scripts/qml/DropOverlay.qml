import QtQuick
import Tellwave.Shell

// Files dragged over the desk: a banner while they hover, an import when they drop.
Item {
    id: overlay

    property Theme theme
    property bool dragging: false
    signal filesDropped(var urls)

    DropArea {
        anchors.fill: parent
        // Files only: a card dragged to a folder passes under this to the side bar.
        keys: ["text/uri-list"]
        onEntered: drag => {
            drag.accept(Qt.CopyAction)
            overlay.dragging = true
        }
        onExited: overlay.dragging = false
        onDropped: drop => {
            overlay.dragging = false
            overlay.filesDropped(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: overlay.dragging
        color: "#E60B0B0C"
        border.color: overlay.theme.amber
        border.width: 3

        Text {
            anchors.centerIn: parent
            text: "DROP .TXT OR .DOCX TO IMPORT"
            font.family: overlay.theme.monoFamily
            font.pixelSize: 22
            font.weight: Font.DemiBold
            font.letterSpacing: 2
            color: overlay.theme.amber
        }
    }
}
