import QtQuick
import Tellwave.Shell
import Tellwave.Account

// The prompter settings' feedback card: a line and the form in the tablet's look.
Column {
    id: card

    property WindowContext ctx

    width: parent ? parent.width : 600
    spacing: 12

    Text {
        text: "Tell us what worked and what didn’t."
        color: "#f2f0ea"
        font.family: "Atkinson Hyperlegible"
        font.pixelSize: 16
    }

    FeedbackForm {
        width: Math.min(parent.width, 560)
        ctx: card.ctx
        tablet: true
    }
}
