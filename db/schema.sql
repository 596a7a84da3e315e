/* Local database quendal.gdb: tables, key generation, standings and the
   scoreboard procedures of court 1 (index '0').
   Runs in isql-fb, dialect 3, on an empty database that is already connected.

   Conventions:
   - Both programs pass every value as text and read every field as text, so
     flags and goal texts are VARCHAR (never CHAR: padding would break the
     exact comparisons of the programs); ids, order numbers and minutes are
     INTEGER; pictures and sounds are binary blobs.
   - The character set is NONE everywhere: UTF-8 bytes are stored as they
     come, lengths are in bytes, comparisons are binary and case-sensitive.
   - Every key is filled by a BEFORE INSERT trigger from its own generator
     when the insert leaves it NULL; the programs never supply keys.
   - No foreign keys: "Daten Loeschen" empties the competition tables in a
     fixed order while cards, goal log, venues and the scoreboard tables keep
     the ids of deleted rows. */

/* ---------------------------------------------------------------- master data */

create table DISZIPLIN (
  DISZI_ID      integer not null,
  TEXT          varchar(200),          /* class name, natural key of the import */
  SPIELZEIT     integer,               /* minutes per half */
  constraint PK_DISZIPLIN primary key (DISZI_ID)
);

create table KOMMISSAER (
  KOMMISSAER_ID integer not null,
  TYP           varchar(100),          /* referee function, matched with <Eingesetzt> */
  constraint PK_KOMMISSAER primary key (KOMMISSAER_ID)
);

create table KARTETYP (
  KARTETYP_ID   integer not null,
  TYP           varchar(20),           /* 'gelb', 'gelb-rot', 'rot' */
  constraint PK_KARTETYP primary key (KARTETYP_ID)
);

create table KARTEGRUND (
  KARTEGRUND_ID integer not null,
  GRUND         varchar(200),
  KARTETYP_ID   integer,
  constraint PK_KARTEGRUND primary key (KARTEGRUND_ID)
);

create table LV (
  LV_ID         integer not null,
  NAME          varchar(200),
  BILDBLOB      blob sub_type 0,       /* association picture, JPEG or PNG */
  constraint PK_LV primary key (LV_ID)
);

create table OPTIONEN (
  OPTIONEN_ID                integer not null,
  BLITZTABELLE               varchar(10),   /* '1': quick table */
  PROTOKOLLTORE              varchar(10),   /* '1': goals through the goal log */
  GEDREHT1                   integer,       /* non-zero: scoreboard mirrored */
  LVINBILD                   varchar(10),   /* '0' club picture, '1' association picture */
  SPIELENDETONBLOB           blob sub_type 0,
  ZEITENDEINANZEIGEABSPIELEN varchar(10),
  constraint PK_OPTIONEN primary key (OPTIONEN_ID)
);

create table SOFTWAREVERSION (
  SOFTWAREVERSION_ID integer not null,
  APPLICATION        varchar(50),
  VERSION            varchar(50),
  DATENBANK          varchar(50),     /* major.minor.release the program must match */
  constraint PK_SOFTWAREVERSION primary key (SOFTWAREVERSION_ID)
);

/* ------------------------------------------------------------ competition data */

create table WETTBEWERB (
  ID                integer not null,
  WETTBEWERBSNAME   varchar(200),
  NAMEANZEIGE       varchar(200),     /* scoreboard title; empty: WETTBEWERBSNAME */
  DATUM             date,
  BEGINN            time,
  ORT               integer,          /* AUSTRAGUNGSORTE_ID of the venue */
  ART               varchar(20),      /* 'Turnier' or 'Liga' */
  DISZI_ID          integer,
  VERANSTALTER      varchar(200),
  AUSRICHTER        varchar(200),
  VERLETZUNGSZEIT   integer,          /* minutes */
  PAUSENZEIT        integer,          /* minutes */
  SPIELZEIT         integer,          /* minutes */
  ANZEIGEINSPIEL    varchar(10),      /* '0': console shows the short names */
  BEMERKUNGEN       blob sub_type 1,
  DATEINAMELIVE     varchar(200),
  TOKEN             varchar(100),
  SPIELSYSTEM_ID    integer,
  LIGASYSTEM_ID     integer,
  AKTUELL           varchar(10),
  LIVE              varchar(10),
  DOWNLOADZEITPUNKT timestamp,
  constraint PK_WETTBEWERB primary key (ID)
);

create table AUSTRAGUNGSORTE (
  AUSTRAGUNGSORTE_ID integer not null,
  HALLENNAME         varchar(200),
  STRASSE            varchar(200),
  PLZ                varchar(20),
  ORT                varchar(200),
  TELNR              varchar(50),
  LKZ                varchar(10),
  VEREINE_ID         integer,
  constraint PK_AUSTRAGUNGSORTE primary key (AUSTRAGUNGSORTE_ID)
);

create table VEREINE (
  VEREINE_ID    integer not null,
  VEREINSNAME   varchar(200),
  ANZEIGENAME   varchar(200),
  LV_ID         integer,
  GRAFIK        varchar(255),
  GRAFIKBLOB    blob sub_type 0,      /* club picture, JPEG or PNG */
  constraint PK_VEREINE primary key (VEREINE_ID)
);

create table MANNSCHAFTEN (
  MANNSCHAFTEN_ID  integer not null,
  NAME             varchar(200),
  GESETZT          integer,           /* seeding; the export sorts by it */
  AUSSERKONKURRENZ varchar(10),       /* '1': out of competition; '0' or NULL: in */
  WETTBEWERB_ID    integer,
  VEREINE_ID       integer,
  constraint PK_MANNSCHAFTEN primary key (MANNSCHAFTEN_ID)
);

create table PERSON (
  PERSON_ID         integer not null,
  NAME              varchar(100),
  VORNAME           varchar(100),
  GEBDAT            date,
  STRASSE           varchar(200),
  LKZ               varchar(10),
  PLZ               varchar(20),
  ORT               varchar(200),
  TELEFON           varchar(50),
  FAX               varchar(50),
  MOBIL             varchar(50),
  EMAIL             varchar(200),
  KRLIZENZ          varchar(50),
  SPLIZENZ          varchar(50),
  ISTKAMPFRICHTER   varchar(10),
  ISTSPORTLER       varchar(10),
  ART               varchar(50),
  ISTVEREINSADRESSE varchar(10),
  ISTSTAFFELLEITER  varchar(10),
  BDRLIZENZ         varchar(50),
  DISZIPLIN_ID      integer,
  VEREINE_ID        integer,
  /* display names; an empty part leaves out its separator */
  VOLLNAME  varchar(202) computed by (
    case when coalesce(VORNAME, '') = '' then coalesce(NAME, '')
         when coalesce(NAME, '') = '' then VORNAME
         else NAME || ', ' || VORNAME end),
  VOLLNAME2 varchar(201) computed by (
    case when coalesce(VORNAME, '') = '' then coalesce(NAME, '')
         when coalesce(NAME, '') = '' then VORNAME
         else VORNAME || ' ' || NAME end),
  constraint PK_PERSON primary key (PERSON_ID)
);

create table MANNSCHAFT_PERSON (
  MANNSCHAFT_PERSON_ID integer not null,
  MANNSCHAFT_ID        integer,
  PERSON_ID            integer,
  STAMM                varchar(10),   /* 'ja' */
  AKTIV                varchar(10),   /* 'ja': gets card rows */
  constraint PK_MANNSCHAFT_PERSON primary key (MANNSCHAFT_PERSON_ID)
);

create table SPIELE (
  SPIEL_ID        integer not null,
  WETTBEWERB_ID   integer,
  REIHENFOLGE     integer,
  SPIELNAME       varchar(200),
  ART             varchar(20),        /* 'e': deciding match */
  MANNSCHAFT1     varchar(200),
  MANNSCHAFT2     varchar(200),
  MANNSCHAFT1_ID  integer,            /* -1: name matched no team */
  MANNSCHAFT2_ID  integer,
  ANZEIGE1        varchar(200),       /* short names */
  ANZEIGE2        varchar(200),
  /* goals are texts: empty = no result, '*' = both teams absent */
  TORE1           varchar(10),
  TORE2           varchar(10),
  HALBZEITTORE1   varchar(10),
  HALBZEITTORE2   varchar(10),
  GESPIELT        varchar(10),        /* 'j', 'N', 'b' */
  SPIELENDE       varchar(20),        /* end time as the console's text */
  NICHTANWESEND1  varchar(10),
  NICHTANWESEND2  varchar(10),
  ANSPIEL         varchar(200),       /* name of the kick-off team */
  SPIELLEITER_ID  integer,
  SPIELLEITER2_ID integer,
  CHIEF_ID        integer,
  SPIELLEITER     varchar(200),
  BEMERKUNG       varchar(400),
  SPIELTAG        varchar(100),
  SPIELTAG2       varchar(200),
  LIGA            varchar(200),
  DATUM           date,
  UHRZEIT         time,
  constraint PK_SPIELE primary key (SPIEL_ID)
);

create table SPIELTAGE (
  SPIELTAGE_ID       integer not null,
  WETTBEWERB_ID      integer,
  SPIELTAG           varchar(100),
  SPIELTAG2          varchar(200),
  DATUM              date,
  BEGINN             time,
  GRUPPE1            varchar(200),
  GRUPPE2            varchar(200),
  TOKEN              varchar(100),
  AUSTRAGUNGSORTE_ID integer,
  VERANTWORTLICH     varchar(400),
  BEMERKUNGEN        blob sub_type 1, /* remarks memo, up to 30000 characters */
  constraint PK_SPIELTAGE primary key (SPIELTAGE_ID)
);

create table WETTBEWERB_SPIELLEITER (
  WETTBEWERB_SPIELLEITER_ID integer not null,
  WETTBEWERB_ID             integer,
  PERSON_ID                 integer,
  KOMMISSAER_ID             integer,
  constraint PK_WETTBEWERB_SPIELLEITER primary key (WETTBEWERB_SPIELLEITER_ID)
);

create table SPIELLEITER_SPIELTAGE (
  SPIELLEITER_SPIELTAGE_ID integer not null,
  SPIELTAGE_ID             integer,
  PERSON_ID                integer,
  KOMMISSAER_ID            integer,
  constraint PK_SPIELLEITER_SPIELTAGE primary key (SPIELLEITER_SPIELTAGE_ID)
);

/* the referee list of match control */
create table QUENDAL_SPIELLEITER (
  QUENDAL_SPIELLEITER_ID integer not null,
  WETTBEWERB_ID          integer,
  PERSON_ID              integer,
  KOMMISSAER_ID          integer,
  constraint PK_QUENDAL_SPIELLEITER primary key (QUENDAL_SPIELLEITER_ID)
);

/* one row while a competition is loaded */
create table QUENDAL (
  QUENDAL_ID  integer not null,
  TOKEN       varchar(100),
  APILINK     varchar(400),
  LIVEUPLOAD  varchar(10),            /* '0', '1', '2' */
  constraint PK_QUENDAL primary key (QUENDAL_ID)
);

/* ------------------------------------------------------------ match records */

create table KARTEVERGEBEN (
  KARTEVERGEBEN_ID integer not null,
  PERSON_ID        integer,
  MANNSCHAFT_ID    integer,
  SPIEL_ID         integer,
  WETTBEWERB_ID    integer,
  GELB             varchar(10),       /* '1' given, '0' not */
  GELBROT          varchar(10),
  ROT              varchar(10),
  GRUNDGELB_ID     integer,
  GRUNDGELBROT_ID  integer,
  GRUNDROT_ID      integer,
  ZEITGELB         varchar(20),       /* free text */
  ZEITGELBROT      varchar(20),
  ZEITROT          varchar(20),
  constraint PK_KARTEVERGEBEN primary key (KARTEVERGEBEN_ID)
);

/* goal log ('t') and 4-metre attempts ('v') of a match, numbered together */
create table VIERMETER (
  VIERMETER_ID    integer not null,
  SPIEL_ID        integer,
  REIHENFOLGE     integer,
  PERSON_ID       integer,
  GETROFFEN       varchar(10),        /* 'ja', 'nein' */
  MANNSCHAFTEN_ID integer,
  ZEIT            integer,            /* match minute */
  ART             varchar(10),
  constraint PK_VIERMETER primary key (VIERMETER_ID)
);

/* -------------------------------------------------------------- scoreboard */

/* one row per court while the console is open */
create table ANZEIGETORE (
  ANZEIGETORE_ID   integer not null,
  FLAECHE          varchar(10),
  NAMELANGLINKS    varchar(200),
  NAMELANGRECHTS   varchar(200),
  NAMEKURZLINKS    varchar(200),
  NAMEKURZRECHTS   varchar(200),
  TORELINKS        integer,
  TORERECHTS       integer,
  MINUTEN          integer,
  SEKUNDEN         integer,
  HALBZEIT         varchar(10),       /* '1', '2', 'V' */
  MANNSCHAFTLINKS  integer,
  MANNSCHAFTRECHTS integer,
  AUSBLENDEN       varchar(10),       /* 'j': deciding match */
  SPIELNAME        varchar(200),
  SPIEL_ID         integer,
  constraint PK_ANZEIGETORE primary key (ANZEIGETORE_ID)
);

/* display requests per court; ART 'TabelleSpiel' names the competition to rank */
create table ANZEIGE (
  ANZEIGE_ID    integer not null,
  FLAECHE       varchar(10),
  ART           varchar(50),
  WETTBEWERB_ID integer,
  SEITE         integer,
  BLAETTERN     varchar(10),
  constraint PK_ANZEIGE primary key (ANZEIGE_ID)
);

/* standings per court, written only by TABELLE_AKTUALISIEREN */
create table TABELLENANZEIGE (
  TABELLENANZEIGE_ID integer not null,
  FLAECHE            varchar(10),
  WETTBEWERB_ID      integer,
  MANNSCHAFTEN_ID    integer,
  PLATZ              integer,
  /* running totals: 64 bits, so no goal text of the matches can overflow them */
  PUNKTE1            bigint,          /* points won */
  PUNKTE2            bigint,          /* points conceded */
  TORE1              bigint,          /* goals scored */
  TORE2              bigint,          /* goals conceded */
  TORDIFFERENZ       bigint,
  ANZSPIELE          bigint,
  constraint PK_TABELLENANZEIGE primary key (TABELLENANZEIGE_ID)
);

/* scoreboard layout, one row per display element; edited outside the programs */
create table DARSTELLUNG (
  DARSTELLUNG_ID    integer not null,
  NAME              varchar(100),
  SICHTBAR          varchar(10),
  AUSBLENDEN        varchar(10),
  LINKS             integer,
  OBEN              integer,
  BREITE            integer,
  HOEHE             integer,
  FARBE             varchar(50),
  FARBEBLITZTABELLE varchar(50),
  GROESSE           integer,
  AUSRICHTUNG       varchar(10),
  TEXT              varchar(400),
  BILDBLOB          blob sub_type 0,
  BILD              varchar(255),
  EINBLENDEN        varchar(10),
  constraint PK_DARSTELLUNG primary key (DARSTELLUNG_ID)
);

/* ------------------------------------------------------------------ indexes */

create index IX_SPIELE_WETTBEWERB on SPIELE (WETTBEWERB_ID);
/* the match list reads a competition's matches in their order along this index, without a sort */
create index IX_SPIELE_WB_REIHE on SPIELE (WETTBEWERB_ID, REIHENFOLGE);
create index IX_MANNSCHAFTEN_WETTBEWERB on MANNSCHAFTEN (WETTBEWERB_ID);
create index IX_MANNSCHAFT_PERSON_M on MANNSCHAFT_PERSON (MANNSCHAFT_ID);
create index IX_KARTEVERGEBEN_SPIEL on KARTEVERGEBEN (SPIEL_ID);
create index IX_VIERMETER_SPIEL on VIERMETER (SPIEL_ID);
create index IX_PERSON_NAME on PERSON (NAME, VORNAME);
create index IX_TABELLENANZEIGE_FL on TABELLENANZEIGE (FLAECHE);

/* ------------------------------------------------------------ key generation */

create sequence GEN_DISZIPLIN_ID;
create sequence GEN_KOMMISSAER_ID;
create sequence GEN_KARTETYP_ID;
create sequence GEN_KARTEGRUND_ID;
create sequence GEN_LV_ID;
create sequence GEN_OPTIONEN_ID;
create sequence GEN_SOFTWAREVERSION_ID;
create sequence GEN_WETTBEWERB_ID;
create sequence GEN_AUSTRAGUNGSORTE_ID;
create sequence GEN_VEREINE_ID;
create sequence GEN_MANNSCHAFTEN_ID;
create sequence GEN_PERSON_ID;
create sequence GEN_MANNSCHAFT_PERSON_ID;
create sequence GEN_SPIELE_ID;
create sequence GEN_SPIELTAGE_ID;
create sequence GEN_WETTBEWERB_SPIELLEITER_ID;
create sequence GEN_SPIELLEITER_SPIELTAGE_ID;
create sequence GEN_QUENDAL_SPIELLEITER_ID;
create sequence GEN_QUENDAL_ID;
create sequence GEN_KARTEVERGEBEN_ID;
create sequence GEN_VIERMETER_ID;
create sequence GEN_ANZEIGETORE_ID;
create sequence GEN_ANZEIGE_ID;
create sequence GEN_TABELLENANZEIGE_ID;
create sequence GEN_DARSTELLUNG_ID;

set term ^ ;

/* A trigger rather than a column default: the programs' inserts name the key
   column and pass NULL, which a default would not replace. */
create trigger DISZIPLIN_BI for DISZIPLIN active before insert position 0 as
begin
  if (new.DISZI_ID is null) then new.DISZI_ID = gen_id(GEN_DISZIPLIN_ID, 1);
end^

create trigger KOMMISSAER_BI for KOMMISSAER active before insert position 0 as
begin
  if (new.KOMMISSAER_ID is null) then new.KOMMISSAER_ID = gen_id(GEN_KOMMISSAER_ID, 1);
end^

create trigger KARTETYP_BI for KARTETYP active before insert position 0 as
begin
  if (new.KARTETYP_ID is null) then new.KARTETYP_ID = gen_id(GEN_KARTETYP_ID, 1);
end^

create trigger KARTEGRUND_BI for KARTEGRUND active before insert position 0 as
begin
  if (new.KARTEGRUND_ID is null) then new.KARTEGRUND_ID = gen_id(GEN_KARTEGRUND_ID, 1);
end^

create trigger LV_BI for LV active before insert position 0 as
begin
  if (new.LV_ID is null) then new.LV_ID = gen_id(GEN_LV_ID, 1);
end^

create trigger OPTIONEN_BI for OPTIONEN active before insert position 0 as
begin
  if (new.OPTIONEN_ID is null) then new.OPTIONEN_ID = gen_id(GEN_OPTIONEN_ID, 1);
end^

create trigger SOFTWAREVERSION_BI for SOFTWAREVERSION active before insert position 0 as
begin
  if (new.SOFTWAREVERSION_ID is null) then new.SOFTWAREVERSION_ID = gen_id(GEN_SOFTWAREVERSION_ID, 1);
end^

create trigger WETTBEWERB_BI for WETTBEWERB active before insert position 0 as
begin
  if (new.ID is null) then new.ID = gen_id(GEN_WETTBEWERB_ID, 1);
end^

create trigger AUSTRAGUNGSORTE_BI for AUSTRAGUNGSORTE active before insert position 0 as
begin
  if (new.AUSTRAGUNGSORTE_ID is null) then new.AUSTRAGUNGSORTE_ID = gen_id(GEN_AUSTRAGUNGSORTE_ID, 1);
end^

create trigger VEREINE_BI for VEREINE active before insert position 0 as
begin
  if (new.VEREINE_ID is null) then new.VEREINE_ID = gen_id(GEN_VEREINE_ID, 1);
end^

create trigger MANNSCHAFTEN_BI for MANNSCHAFTEN active before insert position 0 as
begin
  if (new.MANNSCHAFTEN_ID is null) then new.MANNSCHAFTEN_ID = gen_id(GEN_MANNSCHAFTEN_ID, 1);
end^

/* The file marks a team in competition with '0' or an empty element, but the
   standings query of the display accepts only '0' or NULL. */
create trigger MANNSCHAFTEN_BIU for MANNSCHAFTEN active before insert or update position 1 as
begin
  if (trim(new.AUSSERKONKURRENZ) = '') then new.AUSSERKONKURRENZ = null;
end^

create trigger PERSON_BI for PERSON active before insert position 0 as
begin
  if (new.PERSON_ID is null) then new.PERSON_ID = gen_id(GEN_PERSON_ID, 1);
end^

create trigger MANNSCHAFT_PERSON_BI for MANNSCHAFT_PERSON active before insert position 0 as
begin
  if (new.MANNSCHAFT_PERSON_ID is null) then new.MANNSCHAFT_PERSON_ID = gen_id(GEN_MANNSCHAFT_PERSON_ID, 1);
end^

create trigger SPIELE_BI for SPIELE active before insert position 0 as
begin
  if (new.SPIEL_ID is null) then new.SPIEL_ID = gen_id(GEN_SPIELE_ID, 1);
end^

create trigger SPIELTAGE_BI for SPIELTAGE active before insert position 0 as
begin
  if (new.SPIELTAGE_ID is null) then new.SPIELTAGE_ID = gen_id(GEN_SPIELTAGE_ID, 1);
end^

create trigger WETTBEWERB_SPIELLEITER_BI for WETTBEWERB_SPIELLEITER active before insert position 0 as
begin
  if (new.WETTBEWERB_SPIELLEITER_ID is null) then new.WETTBEWERB_SPIELLEITER_ID = gen_id(GEN_WETTBEWERB_SPIELLEITER_ID, 1);
end^

create trigger SPIELLEITER_SPIELTAGE_BI for SPIELLEITER_SPIELTAGE active before insert position 0 as
begin
  if (new.SPIELLEITER_SPIELTAGE_ID is null) then new.SPIELLEITER_SPIELTAGE_ID = gen_id(GEN_SPIELLEITER_SPIELTAGE_ID, 1);
end^

create trigger QUENDAL_SPIELLEITER_BI for QUENDAL_SPIELLEITER active before insert position 0 as
begin
  if (new.QUENDAL_SPIELLEITER_ID is null) then new.QUENDAL_SPIELLEITER_ID = gen_id(GEN_QUENDAL_SPIELLEITER_ID, 1);
end^

create trigger QUENDAL_BI for QUENDAL active before insert position 0 as
begin
  if (new.QUENDAL_ID is null) then new.QUENDAL_ID = gen_id(GEN_QUENDAL_ID, 1);
end^

create trigger KARTEVERGEBEN_BI for KARTEVERGEBEN active before insert position 0 as
begin
  if (new.KARTEVERGEBEN_ID is null) then new.KARTEVERGEBEN_ID = gen_id(GEN_KARTEVERGEBEN_ID, 1);
end^

create trigger VIERMETER_BI for VIERMETER active before insert position 0 as
begin
  if (new.VIERMETER_ID is null) then new.VIERMETER_ID = gen_id(GEN_VIERMETER_ID, 1);
end^

create trigger ANZEIGETORE_BI for ANZEIGETORE active before insert position 0 as
begin
  if (new.ANZEIGETORE_ID is null) then new.ANZEIGETORE_ID = gen_id(GEN_ANZEIGETORE_ID, 1);
end^

create trigger ANZEIGE_BI for ANZEIGE active before insert position 0 as
begin
  if (new.ANZEIGE_ID is null) then new.ANZEIGE_ID = gen_id(GEN_ANZEIGE_ID, 1);
end^

create trigger TABELLENANZEIGE_BI for TABELLENANZEIGE active before insert position 0 as
begin
  if (new.TABELLENANZEIGE_ID is null) then new.TABELLENANZEIGE_ID = gen_id(GEN_TABELLENANZEIGE_ID, 1);
end^

create trigger DARSTELLUNG_BI for DARSTELLUNG active before insert position 0 as
begin
  if (new.DARSTELLUNG_ID is null) then new.DARSTELLUNG_ID = gen_id(GEN_DARSTELLUNG_ID, 1);
end^

/* ---------------------------------------------------------------- standings */

/* Rebuilds the standings of one court for the competition of its
   'TabelleSpiel' request. A match counts when both goal texts are whole
   numbers, finished or not, so the quick table follows a running match;
   '*' (both teams absent) and empty goals do not count.
   Win 2:0 points, draw 1:1, loss 0:2; PUNKTE1 won, PUNKTE2 conceded.
   Places 1..n without ties: points, goal difference, goals scored, name,
   id; teams out of competition are placed after all the others, so the
   places the display shows have no gaps. */
create procedure TABELLE_AKTUALISIEREN (FL varchar(10))
as
  declare variable WID integer;
  declare variable M1 integer;
  declare variable M2 integer;
  declare variable T1 varchar(10);
  declare variable T2 varchar(10);
  declare variable G1 bigint;
  declare variable G2 bigint;
  declare variable P1 integer;
  declare variable P2 integer;
  declare variable TID integer;
  declare variable PL integer;
begin
  delete from TABELLENANZEIGE where FLAECHE = :FL;

  select first 1 WETTBEWERB_ID from ANZEIGE
    where FLAECHE = :FL and ART = 'TabelleSpiel' and WETTBEWERB_ID is not null
    order by ANZEIGE_ID desc
    into :WID;
  if (WID is null) then exit;

  insert into TABELLENANZEIGE (FLAECHE, WETTBEWERB_ID, MANNSCHAFTEN_ID, PLATZ,
      PUNKTE1, PUNKTE2, TORE1, TORE2, TORDIFFERENZ, ANZSPIELE)
    select :FL, :WID, M.MANNSCHAFTEN_ID, 0, 0, 0, 0, 0, 0, 0
    from MANNSCHAFTEN M
    where M.WETTBEWERB_ID = :WID
       or exists (select 1 from SPIELE S
                  where S.WETTBEWERB_ID = :WID
                    and (S.MANNSCHAFT1_ID = M.MANNSCHAFTEN_ID
                      or S.MANNSCHAFT2_ID = M.MANNSCHAFTEN_ID));

  for select MANNSCHAFT1_ID, MANNSCHAFT2_ID, trim(TORE1), trim(TORE2)
      from SPIELE
      where WETTBEWERB_ID = :WID
      into :M1, :M2, :T1, :T2
  do
  begin
    /* the goal columns hold at most ten digits, which a 64-bit number takes */
    if (T1 similar to '[0-9]{1,10}' and T2 similar to '[0-9]{1,10}') then
    begin
      G1 = cast(T1 as bigint);
      G2 = cast(T2 as bigint);
      if (G1 > G2) then begin P1 = 2; P2 = 0; end
      else if (G1 = G2) then begin P1 = 1; P2 = 1; end
      else begin P1 = 0; P2 = 2; end

      update TABELLENANZEIGE
        set PUNKTE1 = PUNKTE1 + :P1, PUNKTE2 = PUNKTE2 + :P2,
            TORE1 = TORE1 + :G1, TORE2 = TORE2 + :G2, ANZSPIELE = ANZSPIELE + 1
        where FLAECHE = :FL and MANNSCHAFTEN_ID = :M1;
      update TABELLENANZEIGE
        set PUNKTE1 = PUNKTE1 + :P2, PUNKTE2 = PUNKTE2 + :P1,
            TORE1 = TORE1 + :G2, TORE2 = TORE2 + :G1, ANZSPIELE = ANZSPIELE + 1
        where FLAECHE = :FL and MANNSCHAFTEN_ID = :M2;
    end
  end

  update TABELLENANZEIGE set TORDIFFERENZ = TORE1 - TORE2 where FLAECHE = :FL;

  PL = 0;
  for select T.TABELLENANZEIGE_ID
      from TABELLENANZEIGE T
      join MANNSCHAFTEN M on M.MANNSCHAFTEN_ID = T.MANNSCHAFTEN_ID
      where T.FLAECHE = :FL
      order by case when coalesce(trim(M.AUSSERKONKURRENZ), '') in ('', '0') then 0 else 1 end,
               T.PUNKTE1 desc, T.TORDIFFERENZ desc, T.TORE1 desc,
               M.NAME, M.MANNSCHAFTEN_ID
      into :TID
  do
  begin
    PL = PL + 1;
    update TABELLENANZEIGE set PLATZ = :PL where TABELLENANZEIGE_ID = :TID;
  end
end^

/* ------------------------------------------- scoreboard procedures, court 1 */

/* Called by the console without parameters and committed at once; the
   events reach the display at that commit. */

create procedure TABELLESPIEL1
as
begin
  execute procedure TABELLE_AKTUALISIEREN('0');
  post_event 'TabelleSpiel1';
end^

create procedure TOR1
as
begin
  execute procedure TABELLE_AKTUALISIEREN('0');
  post_event 'Tor1';
end^

create procedure SPIELSTART1
as
begin
  execute procedure TABELLE_AKTUALISIEREN('0');
  post_event 'Spielstart1';
end^

/* the clock start changes no data, so the standings stay as they are */
create procedure STARTZEIT1
as
begin
  post_event 'StartZeit1';
end^

create procedure STOPZEIT1
as
begin
  execute procedure TABELLE_AKTUALISIEREN('0');
  post_event 'StopZeit1';
end^

create procedure SPIELENDE1
as
begin
  execute procedure TABELLE_AKTUALISIEREN('0');
  post_event 'Spielende1';
end^

set term ; ^

/* ---------------------------------------------------------- server settings */

/* Firebird 3 has no RDB$CONFIG table; the information dialog reads the server
   mode from it, so this view answers with the mode our server setup uses
   (firebird.conf: ServerMode = Super). */
create view RDB$CONFIG (RDB$CONFIG_ID, RDB$CONFIG_NAME, RDB$CONFIG_VALUE) as
  select cast(0 as integer), cast('ServerMode' as varchar(63)), cast('Super' as varchar(255))
  from RDB$DATABASE;

commit;
