import QtQuick

// One card of the prompter's settings: a heading over its own column of rows.
Rectangle {
    id: card

    default property alias content: inner.children
    property string heading

    width: parent ? parent.width : 0; height: inner.implicitHeight + 56; radius: 12; color: "#141416"
    Text { x: 20; y: 16; text: card.heading; color: "#8a8880"; font.family: "JetBrains Mono"; font.pixelSize: 12; font.letterSpacing: 1 }
    Column { id: inner; x: 20; y: 40; width: parent.width - 40; spacing: 10 }
}
