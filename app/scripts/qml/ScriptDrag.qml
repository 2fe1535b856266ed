import QtQuick
import QtQuick.Controls
import Tellwave.Shell

// Lets a card or row be dragged by its title onto a folder of the side bar.
Item {
    id: scriptDrag

    required property string scriptId
    required property string title
    property Theme theme

    DragHandler {
        id: handler

        target: null
        // Set here, not bound: the drop has to happen while the drag is still on.
        onActiveChanged: {
            if (active) {
                chip.Drag.active = true
            } else {
                chip.Drag.drop()
                chip.Drag.active = false
            }
        }
    }

    // What follows the pointer: the title on a chip, lifted above everything while it moves, as
    // the list clips.
    Rectangle {
        id: chip

        parent: handler.active ? Overlay.overlay as Item : scriptDrag
        x: handler.centroid.scenePosition.x - 12
        y: handler.centroid.scenePosition.y - 15
        z: 10
        visible: handler.active
        width: Math.min(chipLabel.implicitWidth + 24, 280)
        height: 30
        radius: 8
        color: scriptDrag.theme ? scriptDrag.theme.text : "black"
        Drag.source: scriptDrag
        Drag.keys: ["tellwave/script"]
        Drag.hotSpot.x: 12
        Drag.hotSpot.y: 15

        Text {
            id: chipLabel

            x: 12
            width: parent.width - 24
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: scriptDrag.title
            font.family: scriptDrag.theme ? scriptDrag.theme.bodyFamily : ""
            font.pixelSize: 13
            font.weight: Font.Bold
            color: scriptDrag.theme ? scriptDrag.theme.background : "white"
        }
    }
}
