import QtQuick
import Tellwave.Prompter

// How the text looks: size, width, font, mirror and flip; in the bar, or stacked in its menu.
Grid {
    id: look

    required property PrompterPlayModel model
    property bool vertical: false

    columns: vertical ? 1 : 5
    spacing: 8

    Row {
        spacing: 4
        PrompterButton { text: "A−"; onClicked: look.model.smallerText() }
        Text { anchors.verticalCenter: parent.verticalCenter; text: look.model.textSize; color: "#f2f0ea"; font.family: "JetBrains Mono"; font.pixelSize: 13 }
        PrompterButton { text: "A+"; onClicked: look.model.largerText() }
    }
    PrompterButton { visible: !look.model.phoneLayout; text: "WIDTH " + look.model.widthPct + "%"; onClicked: look.model.cycleWidth() }
    PrompterButton { text: "FONT " + look.model.fontLabel; onClicked: look.model.toggleFont() }
    PrompterButton { text: "MIRROR " + (look.model.mirror ? "On" : "Off"); onClicked: look.model.toggleMirror() }
    PrompterButton { text: "FLIP " + (look.model.flip ? "On" : "Off"); onClicked: look.model.toggleFlip() }
}
