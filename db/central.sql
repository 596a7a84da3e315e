/* Central competition database VELMAREXTERN.GDB: the rows the download and
   upload read and write. Dialect 3, character set NONE like the local
   database: texts are UTF-8 bytes, compared exactly and case-sensitively.
   Runs in isql-fb on an empty database that is already connected. */

/* APPLICATION 'quendal': VERSION is the oldest program file version
   (four parts) that may still download, DATENBANK the major.minor.release
   the download requires exactly. */
create table SOFTWAREVERSION (
  SOFTWAREVERSION_ID integer not null,
  APPLICATION        varchar(50),
  VERSION            varchar(50),
  DATENBANK          varchar(50),
  constraint PK_SOFTWAREVERSION primary key (SOFTWAREVERSION_ID)
);

/* One row per offered competition or league match day. TOKEN is the access
   code; only rows with ART 'Spieltag' are downloaded; TOKENABGELAUFEN other
   than NULL or '0' retires the code. XMLDATEI is the competition file,
   XMLDATEIERGEBNIS the results file the upload stores. */
create table WETTBEWERBEXTERN (
  WETTBEWERBEXTERN_ID integer not null,
  NUMMER              integer,
  TOKEN               varchar(100),
  ART                 varchar(20),
  WETTBEWERBSNAME     varchar(200),
  APILINK             varchar(400),
  XMLDATEI            blob sub_type 0,
  XMLDATEIERGEBNIS    blob sub_type 0,
  XMLDATEILIVE        blob sub_type 0,
  SPIELTAG            varchar(100),
  SPIELTAG2           varchar(200),
  UPLOADZEITPUNKT     timestamp,
  UPLOADVERSION       varchar(50),
  TOKENABGELAUFEN     varchar(10),
  constraint PK_WETTBEWERBEXTERN primary key (WETTBEWERBEXTERN_ID)
);

create index IX_WETTBEWERBEXTERN_TOKEN on WETTBEWERBEXTERN (TOKEN);

create sequence GEN_SOFTWAREVERSION_ID;
create sequence GEN_WETTBEWERBEXTERN_ID;

set term ^ ;
create trigger SOFTWAREVERSION_BI for SOFTWAREVERSION active before insert position 0 as
begin
  if (new.SOFTWAREVERSION_ID is null) then new.SOFTWAREVERSION_ID = next value for GEN_SOFTWAREVERSION_ID;
end^
create trigger WETTBEWERBEXTERN_BI for WETTBEWERBEXTERN active before insert position 0 as
begin
  if (new.WETTBEWERBEXTERN_ID is null) then new.WETTBEWERBEXTERN_ID = next value for GEN_WETTBEWERBEXTERN_ID;
end^
set term ; ^

commit;
