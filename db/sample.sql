/* A small tournament for a first start without a download: one venue, three
   clubs, four teams of two players, two referees, one match day and a round
   of six matches, none played yet. Keys come from the database; rows refer
   to each other through their natural keys, as the import does. */

insert into VEREINE (VEREINE_ID, VEREINSNAME, ANZEIGENAME, LV_ID)
  values (null, 'RV Kelbach 1908', 'RV Kelbach', 1);
insert into VEREINE (VEREINE_ID, VEREINSNAME, ANZEIGENAME, LV_ID)
  values (null, 'RSV Grünwalde', 'RSV Grünwalde', 1);
insert into VEREINE (VEREINE_ID, VEREINSNAME, ANZEIGENAME, LV_ID)
  values (null, 'RV Müller''s Söhne', 'Müller''s Söhne', 1);

insert into AUSTRAGUNGSORTE (AUSTRAGUNGSORTE_ID, HALLENNAME, STRASSE, PLZ, ORT, TELNR, LKZ, VEREINE_ID)
  values (null, 'Sporthalle am Mühlbach', 'Schulstraße 12', '74999', 'Kelbach', null, null,
          (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RV Kelbach 1908'));

insert into WETTBEWERB (ID, WETTBEWERBSNAME, DATUM, BEGINN, ORT, ART, DISZI_ID, VERANSTALTER, AUSRICHTER,
                        VERLETZUNGSZEIT, PAUSENZEIT, SPIELZEIT, ANZEIGEINSPIEL, AKTUELL, LIVE)
  values (null, 'Kreispokal Radball 2026', '2026-05-16', '10:00', 
          (select first 1 AUSTRAGUNGSORTE_ID from AUSTRAGUNGSORTE
            where HALLENNAME = 'Sporthalle am Mühlbach' and PLZ = '74999'
              and ORT = 'Kelbach' and STRASSE = 'Schulstraße 12'),
          'Turnier', (select first 1 DISZI_ID from DISZIPLIN where TEXT = '2er Radball'),
          'Radsportkreis Kelbach', 'RV Kelbach 1908', 1, 2, 7, '1', '0', '1');

insert into MANNSCHAFTEN (MANNSCHAFTEN_ID, NAME, GESETZT, AUSSERKONKURRENZ, WETTBEWERB_ID, VEREINE_ID)
  select null, 'RV Kelbach I', 1, '0', W.ID,
         (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RV Kelbach 1908')
  from WETTBEWERB W where W.WETTBEWERBSNAME = 'Kreispokal Radball 2026';
insert into MANNSCHAFTEN (MANNSCHAFTEN_ID, NAME, GESETZT, AUSSERKONKURRENZ, WETTBEWERB_ID, VEREINE_ID)
  select null, 'RSV Grünwalde', 2, '0', W.ID,
         (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RSV Grünwalde')
  from WETTBEWERB W where W.WETTBEWERBSNAME = 'Kreispokal Radball 2026';
insert into MANNSCHAFTEN (MANNSCHAFTEN_ID, NAME, GESETZT, AUSSERKONKURRENZ, WETTBEWERB_ID, VEREINE_ID)
  select null, 'RV Müller''s Söhne', 3, '0', W.ID,
         (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RV Müller''s Söhne')
  from WETTBEWERB W where W.WETTBEWERBSNAME = 'Kreispokal Radball 2026';
insert into MANNSCHAFTEN (MANNSCHAFTEN_ID, NAME, GESETZT, AUSSERKONKURRENZ, WETTBEWERB_ID, VEREINE_ID)
  select null, 'RV Kelbach II', 4, '0', W.ID,
         (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RV Kelbach 1908')
  from WETTBEWERB W where W.WETTBEWERBSNAME = 'Kreispokal Radball 2026';

/* Players, two per team. */
insert into PERSON (PERSON_ID, NAME, VORNAME, GEBDAT, ISTKAMPFRICHTER, ISTSPORTLER, ISTVEREINSADRESSE, ISTSTAFFELLEITER, VEREINE_ID)
  values (null, 'Albrecht', 'Jonas', '1998-03-14', '0', '1', '0', '0',
          (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RV Kelbach 1908'));
insert into PERSON (PERSON_ID, NAME, VORNAME, GEBDAT, ISTKAMPFRICHTER, ISTSPORTLER, ISTVEREINSADRESSE, ISTSTAFFELLEITER, VEREINE_ID)
  values (null, 'Brenner', 'Lukas', '1999-07-02', '0', '1', '0', '0',
          (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RV Kelbach 1908'));
insert into PERSON (PERSON_ID, NAME, VORNAME, GEBDAT, ISTKAMPFRICHTER, ISTSPORTLER, ISTVEREINSADRESSE, ISTSTAFFELLEITER, VEREINE_ID)
  values (null, 'Dörfler', 'Max', '2001-11-23', '0', '1', '0', '0',
          (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RV Kelbach 1908'));
insert into PERSON (PERSON_ID, NAME, VORNAME, GEBDAT, ISTKAMPFRICHTER, ISTSPORTLER, ISTVEREINSADRESSE, ISTSTAFFELLEITER, VEREINE_ID)
  values (null, 'Eckert', 'Tim', '2002-01-05', '0', '1', '0', '0',
          (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RV Kelbach 1908'));
insert into PERSON (PERSON_ID, NAME, VORNAME, GEBDAT, ISTKAMPFRICHTER, ISTSPORTLER, ISTVEREINSADRESSE, ISTSTAFFELLEITER, VEREINE_ID)
  values (null, 'Fischer', 'Paul', '1997-05-30', '0', '1', '0', '0',
          (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RSV Grünwalde'));
insert into PERSON (PERSON_ID, NAME, VORNAME, GEBDAT, ISTKAMPFRICHTER, ISTSPORTLER, ISTVEREINSADRESSE, ISTSTAFFELLEITER, VEREINE_ID)
  values (null, 'Günther', 'Felix', '1996-09-17', '0', '1', '0', '0',
          (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RSV Grünwalde'));
insert into PERSON (PERSON_ID, NAME, VORNAME, GEBDAT, ISTKAMPFRICHTER, ISTSPORTLER, ISTVEREINSADRESSE, ISTSTAFFELLEITER, VEREINE_ID)
  values (null, 'Müller', 'Stefan', '1994-02-11', '0', '1', '0', '0',
          (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RV Müller''s Söhne'));
insert into PERSON (PERSON_ID, NAME, VORNAME, GEBDAT, ISTKAMPFRICHTER, ISTSPORTLER, ISTVEREINSADRESSE, ISTSTAFFELLEITER, VEREINE_ID)
  values (null, 'Müller', 'Andreas', '1995-08-08', '0', '1', '0', '0',
          (select first 1 VEREINE_ID from VEREINE where VEREINSNAME = 'RV Müller''s Söhne'));

/* Referees. */
insert into PERSON (PERSON_ID, NAME, VORNAME, ISTKAMPFRICHTER, ISTSPORTLER, ISTVEREINSADRESSE, ISTSTAFFELLEITER)
  values (null, 'Hoffmann', 'Klaus', '1', '0', '0', '0');
insert into PERSON (PERSON_ID, NAME, VORNAME, ISTKAMPFRICHTER, ISTSPORTLER, ISTVEREINSADRESSE, ISTSTAFFELLEITER)
  values (null, 'Schäfer', 'Birgit', '1', '0', '0', '0');

/* Rosters: team name, player surname and first name. */
insert into MANNSCHAFT_PERSON (MANNSCHAFT_PERSON_ID, MANNSCHAFT_ID, PERSON_ID, STAMM, AKTIV)
  select null, M.MANNSCHAFTEN_ID, P.PERSON_ID, 'ja', 'ja'
  from MANNSCHAFTEN M
  join WETTBEWERB W on W.ID = M.WETTBEWERB_ID and W.WETTBEWERBSNAME = 'Kreispokal Radball 2026'
  join PERSON P on
       (M.NAME = 'RV Kelbach I'       and P.NAME = 'Albrecht' and P.VORNAME = 'Jonas')
    or (M.NAME = 'RV Kelbach I'       and P.NAME = 'Brenner'  and P.VORNAME = 'Lukas')
    or (M.NAME = 'RV Kelbach II'      and P.NAME = 'Dörfler'  and P.VORNAME = 'Max')
    or (M.NAME = 'RV Kelbach II'      and P.NAME = 'Eckert'   and P.VORNAME = 'Tim')
    or (M.NAME = 'RSV Grünwalde'      and P.NAME = 'Fischer'  and P.VORNAME = 'Paul')
    or (M.NAME = 'RSV Grünwalde'      and P.NAME = 'Günther'  and P.VORNAME = 'Felix')
    or (M.NAME = 'RV Müller''s Söhne' and P.NAME = 'Müller'   and P.VORNAME = 'Stefan')
    or (M.NAME = 'RV Müller''s Söhne' and P.NAME = 'Müller'   and P.VORNAME = 'Andreas')
  order by M.GESETZT, P.NAME, P.VORNAME;

insert into SPIELTAGE (SPIELTAGE_ID, WETTBEWERB_ID, SPIELTAG, SPIELTAG2, DATUM, BEGINN, GRUPPE1, GRUPPE2,
                       TOKEN, AUSTRAGUNGSORTE_ID, VERANTWORTLICH)
  select null, W.ID, '1', 'Kelbach', W.DATUM, W.BEGINN, 'A', null, null, W.ORT, 'Klaus Hoffmann'
  from WETTBEWERB W where W.WETTBEWERBSNAME = 'Kreispokal Radball 2026';

/* Both referees with function 2; a tournament lists its referees for match
   control in QUENDAL_SPIELLEITER, the result dialog takes those of the
   match day. */
insert into WETTBEWERB_SPIELLEITER (WETTBEWERB_SPIELLEITER_ID, WETTBEWERB_ID, PERSON_ID, KOMMISSAER_ID)
  select null, W.ID, P.PERSON_ID, 2
  from WETTBEWERB W, PERSON P
  where W.WETTBEWERBSNAME = 'Kreispokal Radball 2026'
    and ((P.NAME = 'Hoffmann' and P.VORNAME = 'Klaus') or (P.NAME = 'Schäfer' and P.VORNAME = 'Birgit'))
  order by P.NAME;
insert into QUENDAL_SPIELLEITER (QUENDAL_SPIELLEITER_ID, WETTBEWERB_ID, PERSON_ID, KOMMISSAER_ID)
  select null, W.ID, P.PERSON_ID, 2
  from WETTBEWERB W, PERSON P
  where W.WETTBEWERBSNAME = 'Kreispokal Radball 2026'
    and ((P.NAME = 'Hoffmann' and P.VORNAME = 'Klaus') or (P.NAME = 'Schäfer' and P.VORNAME = 'Birgit'))
  order by P.NAME;
insert into SPIELLEITER_SPIELTAGE (SPIELLEITER_SPIELTAGE_ID, SPIELTAGE_ID, PERSON_ID, KOMMISSAER_ID)
  select null, T.SPIELTAGE_ID, P.PERSON_ID, 2
  from WETTBEWERB W
  join SPIELTAGE T on T.WETTBEWERB_ID = W.ID and T.SPIELTAG = '1' and T.SPIELTAG2 = 'Kelbach'
  join PERSON P on (P.NAME = 'Hoffmann' and P.VORNAME = 'Klaus') or (P.NAME = 'Schäfer' and P.VORNAME = 'Birgit')
  where W.WETTBEWERBSNAME = 'Kreispokal Radball 2026'
  order by P.NAME;

/* Round of six matches; ids of the teams found by name within the
   competition, the way the import fills them. */
insert into SPIELE (SPIEL_ID, WETTBEWERB_ID, REIHENFOLGE, SPIELNAME, ART, MANNSCHAFT1, MANNSCHAFT2,
                    MANNSCHAFT1_ID, MANNSCHAFT2_ID, ANZEIGE1, ANZEIGE2, TORE1, TORE2, GESPIELT,
                    NICHTANWESEND1, NICHTANWESEND2, SPIELTAG, SPIELTAG2)
  select null, W.ID, X.NR, 'Vorrunde Spiel ' || X.NR, 'n', X.T1, X.T2,
         (select first 1 MANNSCHAFTEN_ID from MANNSCHAFTEN where WETTBEWERB_ID = W.ID and NAME = X.T1),
         (select first 1 MANNSCHAFTEN_ID from MANNSCHAFTEN where WETTBEWERB_ID = W.ID and NAME = X.T2),
         X.T1, X.T2, '', '', 'N', '0', '0', '1', 'Kelbach'
  from WETTBEWERB W,
       (select 1 as NR, cast('RV Kelbach I' as varchar(200)) as T1, cast('RSV Grünwalde' as varchar(200)) as T2 from RDB$DATABASE
        union all select 2, 'RV Müller''s Söhne', 'RV Kelbach II' from RDB$DATABASE
        union all select 3, 'RV Kelbach I', 'RV Müller''s Söhne' from RDB$DATABASE
        union all select 4, 'RSV Grünwalde', 'RV Kelbach II' from RDB$DATABASE
        union all select 5, 'RV Kelbach II', 'RV Kelbach I' from RDB$DATABASE
        union all select 6, 'RSV Grünwalde', 'RV Müller''s Söhne' from RDB$DATABASE) X
  where W.WETTBEWERBSNAME = 'Kreispokal Radball 2026'
  order by X.NR;

/* Settings row as after a download; no access code, no live address. */
insert into QUENDAL (QUENDAL_ID, TOKEN, APILINK, LIVEUPLOAD) values (null, '', '', '1');

commit;
