import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// "All" and one chip per tag; the chosen one is filled.
Row {
    id: filter

    required property DeskLibraryModel library
    property WindowContext ctx

    spacing: 8

    TwButton {
        ctx: filter.ctx
        compact: true
        text: "All"
        primary: filter.library.tag === ""
        onClicked: filter.library.clearTag()
    }
    Repeater {
        model: filter.library.tags

        TwButton {
            required property string modelData
            // Outer ids are out of a delegate's reach for qmllint: the row comes as the parent.
            readonly property TagFilterRow row: parent as TagFilterRow

            ctx: row ? row.ctx : null
            compact: true
            text: "#" + modelData
            primary: row !== null && row.library.tag === modelData
            onClicked: row.library.toggleTag(modelData)
        }
    }
}
