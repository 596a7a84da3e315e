/* Master data of a new quendal.gdb. The programs only read these rows.
   The version placeholder of SOFTWAREVERSION is replaced by major.minor.release
   when the database is created; the program refuses to run against any other
   value. */

/* Classes: minutes per half. <Spielklasse> of a competition file must match
   TEXT exactly, or the import refuses the file. */
insert into DISZIPLIN (DISZI_ID, TEXT, SPIELZEIT) values (1, '2er Radball', 7);
insert into DISZIPLIN (DISZI_ID, TEXT, SPIELZEIT) values (2, '2er Radball U19', 7);
insert into DISZIPLIN (DISZI_ID, TEXT, SPIELZEIT) values (3, '2er Radball U17', 6);
insert into DISZIPLIN (DISZI_ID, TEXT, SPIELZEIT) values (4, '2er Radball U15', 5);
insert into DISZIPLIN (DISZI_ID, TEXT, SPIELZEIT) values (5, '2er Radball U13', 5);
insert into DISZIPLIN (DISZI_ID, TEXT, SPIELZEIT) values (6, '2er Radball U11', 4);
insert into DISZIPLIN (DISZI_ID, TEXT, SPIELZEIT) values (7, '5er Radball', 15);

/* Referee functions. 2 is the one the referee dialog gives to a referee it
   adds by hand; TYP is matched with <Eingesetzt> of the competition file. */
insert into KOMMISSAER (KOMMISSAER_ID, TYP) values (1, 'Chief');
insert into KOMMISSAER (KOMMISSAER_ID, TYP) values (2, 'Kommissär');
insert into KOMMISSAER (KOMMISSAER_ID, TYP) values (3, 'Zeitnehmer');
insert into KOMMISSAER (KOMMISSAER_ID, TYP) values (4, 'Protokollführer');

/* The cards dialog selects the reasons by these exact TYP texts. */
insert into KARTETYP (KARTETYP_ID, TYP) values (1, 'gelb');
insert into KARTETYP (KARTETYP_ID, TYP) values (2, 'gelb-rot');
insert into KARTETYP (KARTETYP_ID, TYP) values (3, 'rot');

insert into KARTEGRUND (KARTEGRUND_ID, GRUND, KARTETYP_ID) values (1, 'Foulspiel', 1);
insert into KARTEGRUND (KARTEGRUND_ID, GRUND, KARTETYP_ID) values (2, 'Unsportliches Verhalten', 1);
insert into KARTEGRUND (KARTEGRUND_ID, GRUND, KARTETYP_ID) values (3, 'Reklamieren', 1);
insert into KARTEGRUND (KARTEGRUND_ID, GRUND, KARTETYP_ID) values (4, 'Zeitspiel', 1);
insert into KARTEGRUND (KARTEGRUND_ID, GRUND, KARTETYP_ID) values (5, 'Wiederholtes Foulspiel', 2);
insert into KARTEGRUND (KARTEGRUND_ID, GRUND, KARTETYP_ID) values (6, 'Wiederholtes unsportliches Verhalten', 2);
insert into KARTEGRUND (KARTEGRUND_ID, GRUND, KARTETYP_ID) values (7, 'Grobes Foulspiel', 3);
insert into KARTEGRUND (KARTEGRUND_ID, GRUND, KARTETYP_ID) values (8, 'Tätlichkeit', 3);
insert into KARTEGRUND (KARTEGRUND_ID, GRUND, KARTETYP_ID) values (9, 'Beleidigung', 3);

/* The import gives clubs of teams and of the competition venue LV_ID 1. */
insert into LV (LV_ID, NAME) values (1, 'Landesverband');

/* The rows above carry fixed ids: move their generators past them so that
   later inserts without a key do not collide. gen_id with the difference
   sets the value whatever the server version's RESTART semantics. */
set term ^ ;
execute block as
  declare variable M integer;
begin
  select coalesce(max(DISZI_ID), 0) from DISZIPLIN into :M;
  M = gen_id(GEN_DISZIPLIN_ID, :M - gen_id(GEN_DISZIPLIN_ID, 0));
  select coalesce(max(KOMMISSAER_ID), 0) from KOMMISSAER into :M;
  M = gen_id(GEN_KOMMISSAER_ID, :M - gen_id(GEN_KOMMISSAER_ID, 0));
  select coalesce(max(KARTETYP_ID), 0) from KARTETYP into :M;
  M = gen_id(GEN_KARTETYP_ID, :M - gen_id(GEN_KARTETYP_ID, 0));
  select coalesce(max(KARTEGRUND_ID), 0) from KARTEGRUND into :M;
  M = gen_id(GEN_KARTEGRUND_ID, :M - gen_id(GEN_KARTEGRUND_ID, 0));
  select coalesce(max(LV_ID), 0) from LV into :M;
  M = gen_id(GEN_LV_ID, :M - gen_id(GEN_LV_ID, 0));
end^
set term ; ^

/* Exactly one options row: quick table on, goals without the goal log,
   scoreboard not mirrored, club pictures, no end-of-time sound. */
insert into OPTIONEN (OPTIONEN_ID, BLITZTABELLE, PROTOKOLLTORE, GEDREHT1, LVINBILD,
                      SPIELENDETONBLOB, ZEITENDEINANZEIGEABSPIELEN)
  values (null, '1', '0', 0, '0', null, '0');

insert into SOFTWAREVERSION (SOFTWAREVERSION_ID, APPLICATION, VERSION, DATENBANK)
  values (null, 'quendal', null, '@QUENDAL_VERSION@');

commit;
