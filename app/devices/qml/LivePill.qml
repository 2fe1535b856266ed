import QtQuick
import Tellwave.Shell

// A small capitalised status pill of the live view.
Rectangle {
    id: pill

    property WindowContext ctx
    property string text
    // "live", "warn" or plain.
    property string tone: ""

    implicitWidth: label.implicitWidth + 22
    implicitHeight: 24
    radius: 12
    color: tone === "live" ? "#e8352b" : tone === "warn" ? "#f5b544"
                                                        : (ctx ? ctx.theme.raised : "#eee")
    border.color: tone === "" && ctx ? ctx.theme.border : "transparent"

    Text {
        id: label

        anchors.centerIn: parent
        text: pill.text
        font.family: pill.ctx ? pill.ctx.theme.monoFamily : ""
        font.pixelSize: 11
        font.weight: Font.Bold
        font.letterSpacing: 0.6
        color: pill.tone === "live" ? "white" : pill.tone === "warn" ? "#1c1c1e"
                                                                    : (pill.ctx ? pill.ctx.theme.text : "black")
    }
}
