import QtQuick
import Tellwave.Shell

// The update dialog's buttons, right to left, the first one (the confirming one) rightmost.
Row {
    id: row

    property WindowContext ctx
    property list<string> labels

    signal chosen(int index)

    spacing: 10
    layoutDirection: Qt.RightToLeft

    Repeater {
        model: row.labels

        TwButton {
            required property int index
            required property string modelData
            // Outer ids are out of a delegate's reach for qmllint: the row comes as the parent.
            readonly property UpdateDialogButtons buttons: parent as UpdateDialogButtons

            ctx: buttons ? buttons.ctx : null
            text: modelData
            primary: index === 0
            onClicked: if (buttons) buttons.chosen(index)
        }
    }
}
