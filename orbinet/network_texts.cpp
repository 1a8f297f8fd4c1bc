// The texts are the network's own; every name, address and number in them belongs
// to Orbinet and its members' boards.
#include "orbinet/network_texts.h"

namespace orbinet {

// Hands out fixed tables by reference, each built on the first call of its function and kept until
// the program ends, so a caller may hold on to the reference. The views inside point at string
// literals, which live as long. InformationScreen prints the page tables, the choice boxes take
// their names from the lists, and ClosingScreen writes the address lines. Several tables are tied
// to marks or screen rows by index alone, so their order matters as much as their words.
const std::vector<InfoPage>& RulesScreen() {
  // Both pages carry 16 lines, which InformationScreen puts on rows 4 to 19. The limit of 18 would
  // reach row 21, just above the prompt on row 22. Lines are printed as they stand, so a long rule
  // is broken by hand, with the indent of its second line typed in.
  static const std::vector<InfoPage> pages = {
      {"ORBINET RULES OF CONDUCT FOR MEMBER SYSTEMS",
       {
           "Every member board agrees to these rules when it joins. They keep the",
           "network friendly, its mail moving and its league games fair.",
           "",
           " 1. Orbinet is a family-oriented network. No profanity, vulgar language,",
           "    obscene taglines or adult material in any conference, ever.",
           " 2. No personal attacks, flames or harassment of other users or sysops.",
           "    Argue about ideas, never about people.",
           " 3. Keep messages on the topic of the conference they are posted in.",
           "    Off-topic threads are moved to ORB_CHAT by the moderator.",
           " 4. Real names or well-known handles only; one handle per user.",
           " 5. No advertising outside ORB_TRADE. A one-line BBS ad in a tagline is",
           "    welcome everywhere.",
           " 6. Never post software you have no right to give away, nor anything that",
           "    helps to break into another system.",
           " 7. Mail must not be altered, held back or re-routed by any node on its",
           "    way through the network.",
       }},
      {"ORBINET RULES OF CONDUCT (continued)",
       {
           " 8. Every member polls its hub at least once a day and carries the two",
           "    required conferences, ORB_SYSOP and ORB_NEWS.",
           " 9. Tolvane league boards run the league's game files unchanged and send",
           "    their score packets every night.",
           "10. A sysop whose board will be down for more than a week tells his hub.",
           "11. The moderator of a conference has the last word on what belongs in it.",
           "",
           "Repeated offences:",
           "  First offence:   a private netmail warning from the moderator.",
           "  Second offence:  the user is cut off from the conference for 30 days.",
           "  Third offence:   the user's messages are refused network-wide, and a",
           "                   board that keeps letting them through is removed",
           "                   from Orbinet by the coordinators.",
           "",
           "A sysop may appeal any decision to the two coordinators, whose joint",
           "answer is final.",
       }},
  };
  return pages;
}

// Indexes 0 and 1 are the required conferences; optional conference i stands at
// kRequiredConferences + i. ChooseConferences stores its marks by the optional number, so
// ORB_DOORS at index 2 is mark 0 and ORB_CHAT at index 23 is mark 21. Moving an entry moves its
// mark and its place on the screen.
const std::array<Conference, kRequiredConferences + kOptionalConferences>& Conferences() {
  // The size comes from the two counts, not from the entries. One entry too many does not compile,
  // but one too few does and leaves an element with an empty name and tag. A new optional
  // conference therefore needs kOptionalConferences raised with it.
  static const std::array<Conference, kRequiredConferences + kOptionalConferences> list = {{
      {"Orbinet Sysops Only", "ORB_SYSOP"},
      {"Orbinet Announcements", "ORB_NEWS"},
      {"Door Game Chatter", "ORB_DOORS"},
      {"Tolvane League Talk", "ORB_TOLVANE"},
      {"Game Tips and Strategy", "ORB_TIPS"},
      {"Board Games by Mail", "ORB_BOARDS"},
      {"Quintara Players", "ORB_QUINTARA"},
      {"Retro Computing", "ORB_RETRO"},
      {"Modems and Hardware", "ORB_MODEMS"},
      {"BBS Software Help", "ORB_BBSSOFT"},
      {"Mailer Setup Help", "ORB_MAILERS"},
      {"Programming", "ORB_CODE"},
      {"Science Fiction", "ORB_SCIFI"},
      {"Fantasy Role Play", "ORB_RPG"},
      {"Chess by Echo", "ORB_CHESS"},
      {"Trivia Nights", "ORB_TRIVIA"},
      {"Music Talk", "ORB_MUSIC"},
      {"Movies and Television", "ORB_MOVIES"},
      {"Sports Fans", "ORB_SPORTS"},
      {"Clean Jokes", "ORB_JOKES"},
      {"Buy, Sell and Trade", "ORB_TRADE"},
      {"Teens Only", "ORB_TEENS"},
      {"Writers' Corner", "ORB_WRITERS"},
      {"General Chat", "ORB_CHAT"},
  }};
  return list;
}

// Describes the conferences in the order of Conferences(), with tag and name typed again rather
// than taken from that list. A conference that is renamed, added or moved has to be changed in
// both places to keep the two screens in agreement.
const std::vector<InfoPage>& ConferenceScreen() {
  // At two lines each, eight conferences fill 16 lines, so three pages hold all 24. A ninth on a
  // page would just reach the limit of 18 lines.
  static const std::vector<InfoPage> pages = {
      {"ORBINET CONFERENCES AND THEIR ECHO TAGS",
       {
           "ORB_SYSOP     Orbinet Sysops Only (required)",
           "              Sysops of member boards: routing, schedules, new nodes.",
           "ORB_NEWS      Orbinet Announcements (required)",
           "              Read only: news from the coordinators and the league.",
           "ORB_DOORS     Door Game Chatter",
           "              Talk about any door game, its setup and its players.",
           "ORB_TOLVANE   Tolvane League Talk",
           "              Standings, challenges and bragging for league players.",
           "ORB_TIPS      Game Tips and Strategy",
           "              How to win: openings, tactics and hints for door games.",
           "ORB_BOARDS    Board Games by Mail",
           "              Chess-style and board games played move by move in mail.",
           "ORB_QUINTARA  Quintara Players",
           "              Clones, jumps and captures: the Quintara players' corner.",
           "ORB_RETRO     Retro Computing",
           "              Old machines, old software and keeping them running.",
       }},
      {"ORBINET CONFERENCES AND THEIR ECHO TAGS (continued)",
       {
           "ORB_MODEMS    Modems and Hardware",
           "              Init strings, serial cards, cables and other hardware.",
           "ORB_BBSSOFT   BBS Software Help",
           "              Setting up and running the software of a bulletin board.",
           "ORB_MAILERS   Mailer Setup Help",
           "              Front-end mailers, nodelists, routing and mail tossers.",
           "ORB_CODE      Programming",
           "              Writing doors, utilities and anything else in any language.",
           "ORB_SCIFI     Science Fiction",
           "              Books, films and ideas of the future.",
           "ORB_RPG       Fantasy Role Play",
           "              Play-by-mail adventures run by the conference's game masters.",
           "ORB_CHESS     Chess by Echo",
           "              Open chess games with every move posted for all to follow.",
           "ORB_TRIVIA    Trivia Nights",
           "              A question a day; the first right answer scores a point.",
       }},
      {"ORBINET CONFERENCES AND THEIR ECHO TAGS (continued)",
       {
           "ORB_MUSIC     Music Talk",
           "              Every kind of music, from players and listeners alike.",
           "ORB_MOVIES    Movies and Television",
           "              Reviews and talk about films and shows. Mark your spoilers.",
           "ORB_SPORTS    Sports Fans",
           "              Scores, teams and friendly rivalry.",
           "ORB_JOKES     Clean Jokes",
           "              Jokes the whole family can read. Rule 1 is watched closely.",
           "ORB_TRADE     Buy, Sell and Trade",
           "              Private sales of hardware and software; no businesses.",
           "ORB_TEENS     Teens Only",
           "              For users from 13 to 19, with a moderator on every board.",
           "ORB_WRITERS   Writers' Corner",
           "              Stories and poems shared for friendly comment.",
           "ORB_CHAT      General Chat",
           "              Anything that fits nowhere else, within the rules.",
       }},
  };
  return pages;
}

// With a single page, InformationScreen takes it for the last one at once: it asks for any key
// instead of offering MORE.
const std::vector<InfoPage>& AboutScreen() {
  // The prose repeats facts that the code holds elsewhere: 24 conferences are the 2 required plus
  // the 22 optional ones, and F is the key that RunOrbinet sends to Apply. Neither follows a
  // change there by itself. The page's 17 lines end on row 20.
  static const std::vector<InfoPage> pages = {
      {"ABOUT ORBINET AND THE TOLVANE LEAGUE",
       {
           "Orbinet is a gaming network of bulletin board systems. Its boards trade",
           "mail in 24 conferences about door games, computers and everyday life,",
           "and many of them play in Tolvane, the network's inter-BBS door game",
           "league, where the players of one board meet those of all the others.",
           "",
           "Mail travels in FidoNet-style packets under the network's own zone 744.",
           "Each member board polls one hub; the hubs poll the network's star at",
           "744:100/0 every night and carry the league's score packets with the mail.",
           "",
           "Orbinet is run by two volunteer coordinators: the network coordinator,",
           "who assigns node numbers, keeps the nodelist and the hubs, and the league",
           "coordinator, who runs Tolvane's games, seasons and standings. Each",
           "conference has a moderator who keeps it on topic and within the rules.",
           "",
           "Membership costs nothing. To join, fill in the application from this",
           "program's menu (F) and send the file it writes to the coordinators by",
           "netmail, or upload it to one of the two boards shown at the end.",
       }},
  };
  return pages;
}

// A game is known by its index: ChooseGames shows name i at GameEntry(i) and stores its mark in
// games[i]. The first four names fill the left column, so Crystal Delve at index 4 stands on row
// 9, level with Quintara at index 0.
const std::array<std::string_view, kLeagueGames>& LeagueGames() {
  static const std::array<std::string_view, kLeagueGames> games = {
      "Quintara",      "Starlane Traders",   "Kingdoms of Varrow", "Orbital Siege",
      "Crystal Delve", "Marauders of Ketch", "Harbourmaster",      "Mudflat Racers",
  };
  return games;
}

// ClosingScreen writes these from column 1, so the leading blanks are the indent itself; trimming
// them would move the text to the left edge.
const std::array<std::string_view, 2>& CoordinatorLines() {
  static const std::array<std::string_view, 2> lines = {
      "                        Dale Penwright, Network Coordinator 744:100/0",
      "                        Suzette Marrow, League Coordinator  744:100/1",
  };
  return lines;
}

// Two pairs, each a board's name and then its telephone number, indented further. ClosingScreen
// writes exactly four lines from row 13, so they end on row 16 and the key prompt on row 18 stays
// clear.
const std::array<std::string_view, 4>& UploadBbsLines() {
  static const std::array<std::string_view, 4> lines = {
      "                        The Copper Kettle BBS",
      "                             (555) 555-0142",
      "                        Nightfall Outpost BBS",
      "                             (555) 555-0187",
  };
  return lines;
}

}  // namespace orbinet
