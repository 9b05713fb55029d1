-- Contacts of accounts: the telephone that WhatsApp messages go to, the e-mail address, and
-- the flags of the documents mailed to it (mailPGCB: any mail, and payments and receipts;
-- MAILOT: work orders; MAILOC: purchase orders).

ALTER TABLE MA_CONTACTOS ADD
    email varchar(150) NULL,
    mailPGCB bit NULL,
    MAILOT bit NULL,
    MAILOC bit NULL
GO
