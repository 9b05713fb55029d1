-- E-mail rules of the voucher dispatch: which voucher types are mailed, from and to whom, with
-- which subject and message, and whether the user confirms each mail.

CREATE TABLE MA_EMAIL (
    Evento varchar(50) NOT NULL,
    codigoactivador varchar(100) NULL,
    baja bit NOT NULL DEFAULT 0,
    SinConfirmacion bit NULL,
    De varchar(150) NULL,
    Para varchar(255) NULL,
    Asunto varchar(150) NULL,
    mensaje text NULL,
    CONSTRAINT PK_MA_EMAIL PRIMARY KEY (Evento)
)
GO

CREATE VIEW v_ma_email AS
SELECT * FROM MA_EMAIL
GO
