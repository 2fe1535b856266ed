pragma ComponentBehavior: Bound

import QtQuick
import Tellwave.Shell

// A row of buttons of which one is chosen; the owner decides, the row only asks.
Row {
    id: bar

    property WindowContext ctx
    /// [{value, label, tip, small}]
    property var options: []
    property string value: ""
    property bool compact: true

    signal chosen(string value)

    spacing: 0

    Repeater {
        model: bar.options

        ChoiceButton {
            ctx: bar.ctx
            compact: bar.compact
            current: bar.value
            onChosen: value => bar.chosen(value)
        }
    }
}
