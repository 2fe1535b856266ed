import QtQuick
import Tellwave.Shell

// One line of the empty library's reading notes: a symbol, then a bold lead and the rest.
Row {
    id: hint

    property Theme theme
    property string symbol
    property string bold
    property string rest

    spacing: 14

    Text {
        width: 44
        text: hint.symbol
        font.family: hint.theme.monoFamily
        font.pixelSize: 14
        color: hint.theme.amber
    }
    Text {
        width: parent.width - 58
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        text: "<b>" + hint.bold + "</b>" + hint.rest
        font.family: hint.theme.bodyFamily
        font.pixelSize: 15
        color: hint.theme.text
    }
}
