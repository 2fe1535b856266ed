import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Prompter

// `/prompter`: the device's scripts; one list on a phone, list and preview side by side wider.
Item {
    id: screen

    property WindowContext ctx
    property PrompterHomeModel home: ownHome
    readonly property bool phone: width <= 700

    signal navigate(string address)
    onNavigate: address => { if (screen.ctx) screen.ctx.navigate(address) }

    PrompterHomeModel {
        id: ownHome
        ctx: screen.ctx
    }

    Rectangle { anchors.fill: parent; color: "#0B0B0C" }

    Column {
        id: head
        x: 24; y: 24; width: parent.width - 48; spacing: 12
        Row {
            width: parent.width; spacing: 16
            Text { text: "Scripts"; color: "#f2f0ea"; font.family: "Bricolage Grotesque"; font.pixelSize: 34; font.weight: Font.Bold }
            Row {
                anchors.verticalCenter: parent.verticalCenter; spacing: 14
                visible: !(screen.phone && screen.home.offline)
                // On a computer the desk is one click away: this window may have been the last one used.
                PrompterLink { visible: screen.ctx !== null && !screen.ctx.nativeMobile; text: "‹ Desk"; to: "/app"; onNavigate: address => screen.navigate(address) }
                PrompterLink { text: "+ New"; to: "/prompter/new"; onNavigate: address => screen.navigate(address) }
                PrompterLink { text: "Studio"; to: "/studio"; onNavigate: address => screen.navigate(address) }
                PrompterLink { text: "Settings"; to: "/prompter/settings"; onNavigate: address => screen.navigate(address) }
            }
        }
        PrompterStatusLine { visible: !(screen.phone && screen.home.offline); ctx: screen.ctx; onNavigate: address => screen.navigate(address) }
        Text { visible: screen.phone && screen.home.offline; width: parent.width; wrapMode: Text.WordWrap; text: screen.home.offlineLine; color: "#a8a6a0"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 15 }
        Rectangle {
            visible: !screen.phone && screen.home.hasUnfinished
            width: Math.min(parent.width, 520); height: 62; radius: 10; color: "#1c1c1e"; border.color: "#f5b544"
            Column {
                anchors.verticalCenter: parent.verticalCenter; x: 16; spacing: 4
                Text { text: screen.home.unfinishedLabel; color: "#f5b544"; font.family: "JetBrains Mono"; font.pixelSize: 12 }
                Text { text: screen.home.unfinishedTitle; color: "#f2f0ea"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 17; font.weight: Font.Bold }
            }
            MouseArea { anchors.fill: parent; onClicked: screen.navigate("/prompter/play/" + encodeURIComponent(screen.home.unfinishedId)) }
        }
        TextField {
            visible: !screen.phone
            width: Math.min(parent.width / 2, 420)
            placeholderText: "Search scripts"
            text: screen.home.search
            onTextChanged: screen.home.search = text
        }
    }

    Row {
        anchors.top: head.bottom; anchors.topMargin: 16
        anchors.left: parent.left; anchors.leftMargin: 24
        anchors.right: parent.right; anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        spacing: 24

        PrompterScriptList {
            id: list
            width: screen.phone ? parent.width : parent.width * 0.45
            height: parent.height
            home: screen.home
            phone: screen.phone
            onNavigate: address => screen.navigate(address)
        }

        Rectangle {
            visible: !screen.phone
            width: parent.width - list.width - 24; height: parent.height - 24
            radius: 12; color: "#141416"
            // The script scrolls in its panel; the way to start stays in view below it.
            Flickable {
                x: 24; width: parent.width - 48
                anchors.top: parent.top; anchors.topMargin: 24
                anchors.bottom: previewActions.top; anchors.bottomMargin: 14
                contentWidth: width; contentHeight: previewText.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: previewText
                    width: parent.width; spacing: 14
                    Text { visible: screen.home.previewLine !== ""; width: parent.width; elide: Text.ElideRight; text: screen.home.previewLine; color: "#8a8880"; font.family: "JetBrains Mono"; font.pixelSize: 12 }
                    Text { width: parent.width; wrapMode: Text.WordWrap; text: screen.home.previewTitle; color: "#f2f0ea"; font.family: "Bricolage Grotesque"; font.pixelSize: 26; font.weight: Font.Bold }
                    Repeater {
                        model: screen.home.previewParagraphs
                        Text { required property string modelData; width: parent.width; wrapMode: Text.WordWrap; textFormat: Text.StyledText; text: modelData; color: "#d8d6d0"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 17 }
                    }
                }
            }
            Column {
                id: previewActions
                x: 24; width: parent.width - 48; spacing: 14
                anchors.bottom: parent.bottom; anchors.bottomMargin: 24
                PrompterButton {
                    visible: screen.home.previewId !== ""
                    text: "Send to prompter"; active: true
                    onClicked: screen.navigate("/prompter/play/" + encodeURIComponent(screen.home.previewId))
                }
                Text { visible: screen.home.previewId !== ""; width: parent.width; wrapMode: Text.WordWrap; text: screen.home.previewNote; color: "#8a8880"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 14 }
            }
        }
    }
}
