import QtQuick
import Tellwave.Prompter

// The device's scripts; on a phone each row has its own prompt button, wider the row selects.
ListView {
    id: list

    required property PrompterHomeModel home
    property bool phone: false
    signal navigate(string address)

    clip: true
    spacing: 8
    model: list.home
    delegate: Rectangle {
        id: entry

        required property int index
        required property string scriptId
        required property string title
        required property string folder
        required property string when
        required property string sizeLine
        // Outer ids are out of a delegate's reach for qmllint: the list comes through its view.
        readonly property PrompterScriptList view: ListView.view as PrompterScriptList

        width: view.width; height: view.phone ? 74 : 86; radius: 10
        color: !view.phone && index === Math.max(view.home.selected, 0) ? "#232326" : "#161618"
        Column {
            anchors.verticalCenter: parent.verticalCenter; x: 14; spacing: 4
            width: parent.width - (entry.view.phone ? 120 : 28)
            Text { visible: !entry.view.phone; text: entry.folder + " · " + entry.when; color: "#8a8880"; font.family: "JetBrains Mono"; font.pixelSize: 12 }
            Text { width: parent.width; elide: Text.ElideRight; text: entry.title; color: "#f2f0ea"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 18; font.weight: Font.Bold }
            Text { text: entry.sizeLine; color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 12 }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: entry.view.home.selected = entry.index
            onDoubleClicked: entry.view.navigate("/prompter/play/" + encodeURIComponent(entry.scriptId))
        }
        PrompterButton {
            visible: entry.view.phone
            anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter
            text: "Prompt"; active: true
            onClicked: entry.view.navigate("/prompter/play/" + encodeURIComponent(entry.scriptId))
        }
    }
    footer: Column {
        id: foot

        readonly property PrompterScriptList view: ListView.view as PrompterScriptList

        width: view.width; topPadding: 12; spacing: 12
        Text { visible: foot.view.home.emptyText !== ""; width: parent.width; wrapMode: Text.WordWrap; text: foot.view.home.emptyText; color: "#a8a6a0"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 16 }
        PrompterLink { visible: foot.view.phone && foot.view.home.offline; text: "Settings"; to: "/prompter/settings"; onNavigate: address => foot.view.navigate(address) }
    }
}
