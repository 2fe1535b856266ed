import QtQuick

// An underlined link to another prompter screen.
Text {
    id: link

    property string to
    signal navigate(string address)

    color: "#f2f0ea"; font.family: "JetBrains Mono"; font.pixelSize: 13; font.underline: true
    MouseArea { anchors.fill: parent; onClicked: link.navigate(link.to) }
}
