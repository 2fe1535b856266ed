pragma ComponentBehavior: Bound

import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// The edits as cards, most recently changed first.
Flow {
    id: grid

    required property StudioHomeModel home
    property WindowContext ctx

    signal deleteRequested(string editId)

    spacing: 14

    Repeater {
        model: grid.home.edits

        EditCard {
            id: card

            ctx: grid.ctx
            onDeleteRequested: grid.deleteRequested(card.editId)
        }
    }
}
