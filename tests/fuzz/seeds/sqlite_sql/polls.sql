create table umfrage(datum, partei, prozent); insert into umfrage values ('2021-01-01','SPD','23,4'), ('2021-01-01','CDU','27,1'), ('2021-02-01','SPD','22,0'), ('2021-02-01','CDU','28,3');
create view v_poll_values as select * from umfrage;
