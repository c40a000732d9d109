// The game texts that the code shows, by their number in the language's
// text table (configstatements.h): each language's start-up script fills
// the table with STRING statements, so the wording is data, one file a text
// in each language's text folder. The numbers that the code names are all
// here; two tables add their own rows: the wing's replies (ai/orders.h,
// WingReplyText) and the stations' hints (screens/stationhints.h). A
// mission script may put texts of its own into the table (from 300 on).
#pragma once

#include <array>
#include <cstdint>

// The remote link: not possible with that craft, made, released, out of
// reach (or barred by the mission).
constexpr int kTextNotRemoteControllable = 1;
constexpr int kTextRemoteLinked = 2;
constexpr int kTextRemoteReleased = 3;
constexpr int kTextRemoteOutOfReach = 4;
// The wing's refusals.
constexpr int kTextWingOwnSideLeader = 5;
constexpr int kTextWingOtherSideLeader = 7;
constexpr int kTextWingNoTarget = 15;
constexpr int kTextWingNoLeader = 16;
// The flight HUD: a tracked object's number, the developer mark, the
// missile countdown, the autopilot notice.
constexpr int kTextTrackedObject = 18;
constexpr int kTextDeveloper = 19;
constexpr int kTextMissileCountdown = 36;
constexpr int kTextAutopilotNotice = 105;
// The word for a vessel not yet identified.
constexpr int kTextUnidentified = 20;
// A munition launched at the player's ship.
constexpr int kTextMissileIncoming = 21;
// The camera behaviours' names.
constexpr int kTextCameraPlayer = 30;
constexpr int kTextCameraContact = 31;
constexpr int kTextCameraTrack = 32;
constexpr int kTextCameraChase = 33;
constexpr int kTextCameraDrift = 34;
// WEP: the selected mount's announcement (position word, mount name).
constexpr int kTextMountAnnouncement = 40;
// The objective key's line: before any objective is completed, after.
constexpr int kTextObjectiveNext = 48;
constexpr int kTextObjectiveFirst = 49;
// NAV: the LDS and drive-mode buttons' hints (51, the free mode's, is
// also the insert-disc note below, so that button takes a hint of the
// stations' table).
constexpr int kTextLdsHint = 50;
constexpr int kTextTaxiModeHint = 52;
constexpr int kTextDockModeHint = 53;
// NAV: the order buttons' texts, shown as their hints and as the order
// status under an order (by the button: STOP, APPROACH, FORMATE, DOCK,
// MATCH VEL), and the status once the order has ended (also Cancel's hint).
constexpr int kTextOrderStop = 56;
constexpr int kTextOrderApproach = 57;
constexpr int kTextOrderFormate = 58;
constexpr int kTextOrderDock = 59;
constexpr int kTextOrderEnded = 60;
constexpr int kTextOrderMatchVelocity = 61;
// NAV: the separation armed, then under way (also Separate's hint); the
// undocking barred.
constexpr int kTextSeparateArmed = 55;
constexpr int kTextSeparating = 62;
constexpr int kTextUndockBarred = 64;
// The front end: the insert-disc note (formatted with the disc number),
// the loading note, the confirm screen's question before a career is
// deleted.
constexpr int kTextInsertDisc = 51;
constexpr int kTextLoading = 54;
constexpr int kTextConfirmDelete = 97;
// ENG: the layer buttons' labels, 70 to 74.
constexpr int kTextEngLayerFirst = 70;
// A course of waypoints flown: its time (minutes, seconds).
constexpr int kTextCourseTime = 90;
// The objectives list and the mission's status panel.
constexpr int kTextPanelTitle = 155;
constexpr int kTextPanelObjectives = 157;
constexpr int kTextEnemyLosses = 158;
constexpr int kTextOwnLosses = 159;
constexpr int kTextBeamHits = 160;
constexpr int kTextMissileHits = 161;
constexpr int kTextPanelScore = 162;
constexpr int kTextMissionFailedNote = 163; // also blinking on the flight HUD
constexpr int kTextMissionComplete = 164;
constexpr int kTextBackToBridge = 165;
constexpr int kTextTimeBonus = 166;
constexpr int kTextEscapeEndsMission = 167;
constexpr int kTextObjectivesHeading = 168;
constexpr int kTextShipsDestroyed = 169;
constexpr int kTextNoObjectiveLeft = 170;
constexpr int kTextRating = 171;
// The log's outcome lines: SUCCESS without a text of its own, and the
// mission failed.
constexpr int kTextMissionWon = 208;
constexpr int kTextMissionFailed = 209;

// Every number above, for the check that the demo's data defines each.
inline constexpr std::array kShownGameTexts = {
    kTextNotRemoteControllable,
    kTextRemoteLinked,
    kTextRemoteReleased,
    kTextRemoteOutOfReach,
    kTextWingOwnSideLeader,
    kTextWingOtherSideLeader,
    kTextWingNoTarget,
    kTextWingNoLeader,
    kTextTrackedObject,
    kTextDeveloper,
    kTextMissileCountdown,
    kTextAutopilotNotice,
    kTextUnidentified,
    kTextMissileIncoming,
    kTextCameraPlayer,
    kTextCameraContact,
    kTextCameraTrack,
    kTextCameraChase,
    kTextCameraDrift,
    kTextMountAnnouncement,
    kTextObjectiveNext,
    kTextObjectiveFirst,
    kTextLdsHint,
    kTextTaxiModeHint,
    kTextDockModeHint,
    kTextOrderStop,
    kTextOrderApproach,
    kTextOrderFormate,
    kTextOrderDock,
    kTextOrderEnded,
    kTextOrderMatchVelocity,
    kTextSeparateArmed,
    kTextSeparating,
    kTextUndockBarred,
    kTextInsertDisc,
    kTextLoading,
    kTextConfirmDelete,
    kTextEngLayerFirst,
    kTextEngLayerFirst + 1,
    kTextEngLayerFirst + 2,
    kTextEngLayerFirst + 3,
    kTextEngLayerFirst + 4,
    kTextCourseTime,
    kTextPanelTitle,
    kTextPanelObjectives,
    kTextEnemyLosses,
    kTextOwnLosses,
    kTextBeamHits,
    kTextMissileHits,
    kTextPanelScore,
    kTextMissionFailedNote,
    kTextMissionComplete,
    kTextBackToBridge,
    kTextTimeBonus,
    kTextEscapeEndsMission,
    kTextObjectivesHeading,
    kTextShipsDestroyed,
    kTextNoObjectiveLeft,
    kTextRating,
    kTextMissionWon,
    kTextMissionFailed,
};
