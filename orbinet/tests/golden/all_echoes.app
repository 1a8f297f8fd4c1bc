                       Orbinet / TOLVANE APPLICATION                
----------------------------------------------------------------------------
     APPLICATION FOR......: Both Orbinet NET and Tolvane
     BBS NAME.............: Copper Kettle a
     SYSOP................: Joe Sysop
     REAL NAME............: Joseph NONAME
     STREET...............: 12 Elm Street
     CITY  STATE  ZIP.....: Springfield  OR  97477
     HOME PHONE...........: 555-0100
     BIRTHDATE............: 04-12-1961
     BBS PHONE............: 555-0142
     BBS HOURS............: 24 hours
     MAXIMUM CONNECT......: 33600
     BRAND MODEM..........: Brand a
     FIDONET ADDRESS......: 744:100/5
     BBS SOFTWARE.........: BBS Soft
     MAILER SOFTWARE......: Mailer a
     OPERATING SYSTEM.....: Linux
     APPLYING FOR HUB/NODE: Node
     DESIRED HUB..........: 744:100/1
----------------------------------------------------------------------------
     REQUESTED ORBINET CONFERENCES
     _X_ ALL ECHOES
     REQUESTED INTERBBS TOLVANE DOOR GAMES
     _X_ Starlane Traders
     _X_ Kingdoms of Varrow
----------------------------------------------------------------------------
